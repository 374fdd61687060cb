#include "restore/OverwriteRule.h"

#include "formats/FileAttributes.h"

#include <cstdlib>
#include <sys/stat.h>

namespace tx {

bool OverwriteRule(const TOverwriteSettings& settings, const std::string& dest,
                   int64_t storedUnix) {
    struct stat st {};
    if (lstat(dest.c_str(), &st) != 0)
        return true;
    bool restore = settings.Mode == omAlways;
    if (settings.Mode == omOlder) {
        int64_t diff = storedUnix - static_cast<int64_t>(st.st_mtim.tv_sec);
        restore = diff > settings.DeltaTime;
        if (settings.DstIgnore)
            restore = restore && std::llabs(diff - 3600) > settings.DeltaTime;
    }
    // A link is replaced as it is: the file it names is not touched.
    if (restore && settings.ReadProtected && !S_ISLNK(st.st_mode))
        ChangeFileAttributes(dest, faReadOnly, true);
    return restore;
}

} // namespace tx
