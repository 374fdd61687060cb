/*
 * Finds the user's runtime folder and takes the instance lock in it; the lock path stays empty
 * when no folder can be used.
 */
#include "mailvor/InstanceLock.h"

#include <cstdlib>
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
    // XDG_RUNTIME_DIR counts only when it is set, is not empty and names an existing folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
            return runtime;
    }
    const std::string folder = "/tmp/mailvor-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder) ? folder : std::string();
}

TInstanceLock::TInstanceLock(const std::string& folder)
    : FFolder(folder), FLock(folder.empty() ? std::string() : folder + "/Mailvor.lock") {}

} // namespace tx
