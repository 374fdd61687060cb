#pragma once
// Keeps a job from running twice at once: a lock (flock) on a file named after the job
// file's real path, in the user's runtime folder ($XDG_RUNTIME_DIR, else the temporary
// folder). The system releases it when the process ends, however it ends.

#include "platform/FileLock.h"

#include <string>

namespace tx {

class TJobLock {
public:
    explicit TJobLock(const std::string& jobFile);
    TJobLock(const TJobLock&) = delete;
    TJobLock& operator=(const TJobLock&) = delete;

    // Another process holds the lock: the job is running there.
    bool Busy() const { return FBusy; }
    // Why the lock is not held: the job runs elsewhere, or the lock file could not be
    // made (the job then runs without a lock).
    const std::string& Why() const { return FWhy; }

private:
    TFileLock FLock;
    bool FBusy = false;
    std::string FWhy;
};

} // namespace tx
