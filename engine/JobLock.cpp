#include "engine/JobLock.h"

#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tx {

namespace {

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

std::string LockFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* dir = std::getenv(name); dir && *dir == '/')
            return dir;
    return "/tmp";
}

} // namespace

TJobLock::TJobLock(const std::string& jobFile) {
    std::string path = LockFolder() + "/tresorix-" + std::to_string(getuid()) + "-" +
                       HashText(RealPath(jobFile)) + ".lock";
    FFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0) {
        FWhy = SafeFormat(_("Could not open \"%s\": %s"), {path, SystemErrorText(errno)});
        return;
    }
    if (flock(FFd, LOCK_EX | LOCK_NB) == 0)
        return;
    FBusy = errno == EWOULDBLOCK;
    if (FBusy)
        FWhy = SafeFormat(_("The task is running already: %s"), {jobFile});
    else
        FWhy = SafeFormat(_("Could not lock \"%s\": %s"), {path, SystemErrorText(errno)});
}

TJobLock::~TJobLock() {
    if (FFd >= 0)
        close(FFd);
}

} // namespace tx
