#include "mailvor/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

// A folder only this user may enter, not a link.
bool IsPrivateFolder(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string UserRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
            return runtime;
    }
    const std::string folder = "/tmp/mailvor-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder) ? folder : std::string();
}

TInstanceLock::TInstanceLock(const std::string& folder) : FFolder(folder) {
    if (folder.empty())
        return;
    const std::string file = folder + "/Mailvor.lock";
    FHandle = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FHandle < 0)
        return;
    if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        FOther = errno == EWOULDBLOCK;
        ::close(FHandle);
        FHandle = -1;
    }
}

TInstanceLock::~TInstanceLock() {
    if (FHandle >= 0)
        ::close(FHandle);
}

} // namespace tx
