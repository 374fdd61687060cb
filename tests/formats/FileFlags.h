#pragma once
// The immutable flag of ext4 and similar file systems: an entry that even root can
// neither change nor delete. Tests use it to make operations fail for real.

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tx::test {

// False when the flag cannot be changed here (no privilege or no support).
inline bool SetImmutable(const std::string& path, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Sets the flag for the lifetime of the guard.
class ImmutableGuard {
public:
    explicit ImmutableGuard(std::string path) : path_(std::move(path)) {
        active_ = SetImmutable(path_, true);
    }
    ~ImmutableGuard() {
        if (active_)
            SetImmutable(path_, false);
    }
    ImmutableGuard(const ImmutableGuard&) = delete;
    ImmutableGuard& operator=(const ImmutableGuard&) = delete;
    bool active() const { return active_; }

private:
    std::string path_;
    bool active_ = false;
};

} // namespace tx::test
