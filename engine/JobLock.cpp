/*
 * Derives a per-user lock file path from the job file and takes the lock through TFileLock,
 * turning a lock held elsewhere or a failed open or lock into the text Why() returns.
 */
#include "engine/JobLock.h"

#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tx {

namespace {

// Resolving links and relative parts gives every spelling of the same job file one lock; a path
// that cannot be resolved, such as a missing file, is used as given.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// FNV-1a: the same name for the same job in every build.
std::string HashText(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

// Only absolute values count: an unset, empty or relative variable falls through to the next one,
// then to /tmp.
std::string LockFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* dir = std::getenv(name); dir && *dir == '/')
            return dir;
    return "/tmp";
}

// The lock file of a job: named after the job file's real path.
std::string LockPath(const std::string& jobFile) {
    // The user id keeps different users' locks apart in a shared temporary folder, e.g.
    // "/tmp/tresorix-1000-" followed by 16 hex digits and ".lock".
    return LockFolder() + "/tresorix-" + std::to_string(getuid()) + "-" +
           HashText(RealPath(jobFile)) + ".lock";
}

} // namespace

// Busy is tested before Error, so a lock held by another process reads as "running already" rather
// than as a failure; Opened tells a failed lock from a failed open.
TJobLock::TJobLock(const std::string& jobFile) : FLock(LockPath(jobFile)) {
    FBusy = FLock.Busy();
    if (FBusy)
        FWhy = SafeFormat(_("The task is running already: %s"), {jobFile});
    else if (FLock.Error() != 0)
        FWhy = SafeFormat(FLock.Opened() ? _("Could not lock \"%s\": %s")
                                         : _("Could not open \"%s\": %s"),
                          {LockPath(jobFile), SystemErrorText(FLock.Error())});
}

} // namespace tx
