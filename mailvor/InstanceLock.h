#pragma once
// One Mailvor per user: a lock on a file in the user's runtime folder, held as long as the
// object lives. The lock goes with the process, so a crashed program leaves none behind.

#include "platform/FileLock.h"

#include <string>

namespace tx {

// The user's runtime folder: $XDG_RUNTIME_DIR, else a folder of the user's own below /tmp.
// Empty when neither can be used.
std::string UserRuntimeFolder();

class TInstanceLock {
public:
    // Tries to take the lock in 'folder'; without a usable folder there is nothing to lock
    // against and no other instance is assumed.
    explicit TInstanceLock(const std::string& folder);
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // True when another process holds the lock.
    bool OtherInstance() const { return FLock.Busy(); }
    // Where the running instance listens for the request to show its window.
    std::string SocketPath() const { return FFolder.empty() ? "" : FFolder + "/Mailvor.socket"; }

private:
    std::string FFolder;
    TFileLock FLock;
};

} // namespace tx
