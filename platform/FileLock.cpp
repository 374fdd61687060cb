/*
 * Takes a non-blocking exclusive flock in the constructor and releases it by closing the
 * descriptor in the destructor.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tx {

TFileLock::TFileLock(const std::string& path) {
    FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd < 0) {
        FError = errno;
        return;
    }
    FOpened = true;
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0)
        return;
    FError = errno;
    // Only EWOULDBLOCK counts as Busy. The descriptor is closed on every failure, so FFd >= 0
    // means the lock is held.
    FBusy = FError == EWOULDBLOCK;
    ::close(FFd);
    FFd = -1;
}

TFileLock::~TFileLock() {
    if (FFd >= 0)
        ::close(FFd);
}

} // namespace tx
