/*
 * Splits a path at the shortest prefix that has a zip name and is a regular file on disk, giving
 * that archive and the path inside it.
 */
#include "formats/ArchivePath.h"

#include "formats/ExtFileTools/GZipFormat.h"

#include <sys/stat.h>

namespace tx {

bool SplitArchivePath(const std::string& path, std::string& archive, std::string& inner) {
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos + 1);
        if (end == std::string::npos)
            end = path.size();
        std::string prefix = path.substr(0, end);
        struct stat st {};
        if (IsZipName(prefix) && stat(prefix.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            archive = prefix;
            inner = end < path.size() ? path.substr(end + 1) : "";
            while (!inner.empty() && inner.back() == '/')
                inner.pop_back();
            return true;
        }
        // Stops once a prefix does not exist, since no longer prefix can. For example,
        // "a/b.zip/c/" gives archive "a/b.zip" and inner "c".
        if (stat(prefix.c_str(), &st) != 0 && !prefix.empty())
            return false;
        pos = end;
    }
    return false;
}

} // namespace tx
