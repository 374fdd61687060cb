#pragma once
// A tmpfs mounted for the lifetime of a test, where the test may mount one (root in a
// container that allows it): a second file system, like a USB drive.

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace tx::test {

class MountedTmpfs {
public:
    MountedTmpfs(const std::string& dir, const std::string& options) : FDir(dir) {
        std::filesystem::create_directories(dir);
        FMounted =
            ::mount("txtest", dir.c_str(), "tmpfs", 0, (options + ",mode=0755").c_str()) == 0;
        FError = errno;
    }
    ~MountedTmpfs() {
        if (FMounted)
            ::umount2(FDir.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    int Error() const { return FError; }

private:
    std::string FDir;
    bool FMounted = false;
    int FError = 0;
};

} // namespace tx::test
