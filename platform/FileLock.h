#pragma once
// An exclusive lock (flock) on a file, held as long as the object lives. The file is
// created 0600 and never opened through a link; the system drops the lock when the process
// ends, however it ends, so a crashed program leaves none behind.

#include <string>

namespace tx {

class TFileLock {
public:
    // Tries once, without waiting.
    explicit TFileLock(const std::string& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Another process holds the lock.
    bool Busy() const { return FBusy; }
    // Whether the lock file could be opened (a lock that failed for another reason than
    // Busy then has Error() set too).
    bool Opened() const { return FOpened; }
    // 0 when the lock is held; else the errno of the failed open or lock.
    int Error() const { return FError; }

private:
    int FFd = -1;
    bool FOpened = false;
    bool FBusy = false;
    int FError = 0;
};

} // namespace tx
