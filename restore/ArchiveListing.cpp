/*
 * Reads a zip archive's central directory and turns the entries lying directly under one inner
 * folder into file entries with size and Unix time. Deeper entries only contribute the name of
 * their first subfolder, which is added once, after the files. Anything the zip reader throws
 * comes back as message text.
 */
#include "restore/ArchiveListing.h"

#include "formats/FileTimes.h"
#include "formats/zip/TZipRead.h"

#include <set>

namespace tx {

std::string ListArchiveFolder(const std::string& archive, const std::string& inner,
                              std::vector<TFolderEntry>& out) {
    out.clear();
    try {
        TZipRead zip(archive);
        zip.ReadDirectory();
        // With inner "docs" the prefix is "docs/", so "docs/a/b.txt" yields folder "a" and
        // "docs/c.txt" yields file "c.txt".
        const std::string prefix = inner.empty() ? "" : inner + "/";
        std::set<std::string> folders;
        for (const TZipDirEntry& entry : zip.Directory()) {
            if (!entry.Name.starts_with(prefix))
                continue;
            const std::string rest = entry.Name.substr(prefix.size());
            const size_t slash = rest.find('/');
            if (slash != std::string::npos) {
                folders.insert(rest.substr(0, slash));
                continue;
            }
            // An empty rest is the folder's own entry "docs/"; explicit directory records are
            // skipped because folders come from the set.
            if (rest.empty() || entry.Header.IsDir)
                continue;
            out.push_back({.Name = rest,
                           .Size = static_cast<int64_t>(entry.Header.USize),
                           .MTime = DosDateTimeToUnix(entry.Header.TimeStamp)});
        }
        for (const std::string& folder : folders)
            out.push_back({.Name = folder, .IsDir = true});
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace tx
