/*
 * Rotates the numbered backup versions of a stored copy and then moves the new copy into place,
 * doing every file operation through a replaceable TFileLayer.
 */
#include "watchdog/VersionRotation.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace tx {

bool TFileLayer::Exists(const std::string& path) const {
    struct stat st {};
    // lstat counts a dangling link as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

int TFileLayer::Remove(const std::string& path) {
    return std::remove(path.c_str()) == 0 ? 0 : errno;
}

int TFileLayer::Rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

TFileLayer& TFileLayer::System() {
    static TFileLayer layer;
    return layer;
}

std::string VersionName(const std::string& plain, int i, const std::string& suffix) {
    const std::string tag = ".bak-" + std::to_string(i);
    const size_t slash = plain.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = plain.rfind('.');
    // A dot in a folder name, or one leading the file name, is not an extension: "dir.v1/readme"
    // gives "dir.v1/readme.bak-2", and "a/report.txt" with ".gz" gives "a/report.bak-2.txt.gz".
    if (dot == std::string::npos || dot <= nameStart)
        return plain + tag + suffix;
    return plain.substr(0, dot) + tag + plain.substr(dot) + suffix;
}

TReplaceResult ReplaceWithVersions(const std::string& plain, const std::string& suffix,
                                   const std::string& temp, int retain, TFileLayer& files) {
    TReplaceResult result;
    const std::string final = plain + suffix;
    if (retain > 0 && files.Exists(final)) {
        // Runs from the highest version down so no version is overwritten before it has moved:
        // with retain 3, bak-2 goes to bak-3, then bak-1 to bak-2.
        for (int i = retain; i >= 2; --i) {
            const std::string older = VersionName(plain, i - 1, suffix);
            const std::string target = VersionName(plain, i, suffix);
            if (files.Exists(older) && (!files.Exists(target) || files.Remove(target) == 0) &&
                files.Rename(older, target) == 0)
                ++result.Renamed;
        }
        const std::string first = VersionName(plain, 1, suffix);
        const bool firstFree = !files.Exists(first) || files.Remove(first) == 0;
        // If version 1 cannot be freed, the present copy stays and is replaced by the final
        // rename.
        if (firstFree && files.Rename(final, first) == 0)
            ++result.Renamed;
    }
    result.Error = files.Rename(temp, final);
    return result;
}

} // namespace tx
