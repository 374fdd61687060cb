/*
 * Reads folder contents in two ways. ListFolder walks a real folder with readdir and stats only
 * what it must. TZipTree reads a zip's central directory once into a map from each inner folder
 * path to its entries. TZipTreeCache hands out one shared tree per archive path and builds a new
 * one when the file's size or modification second changed. Failures land in TDirListing.Error
 * rather than being thrown, and entries come sorted by name in byte order.
 */
#include "dialogs/DirTreeListing.h"

#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/zip/TZipRead.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

// Closes the folder stream however the listing ends.
struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Fills in what the folder entry did not tell; a vanished entry or a broken link stays a
// file of size 0.
void StatItem(int dirFd, TDirItem& item, bool details) {
    struct stat st {};
    // fstatat follows links, so a link to a folder counts as a folder; if the call fails, the item
    // keeps the type readdir gave.
    if (::fstatat(dirFd, item.Name.c_str(), &st, 0) != 0)
        return;
    item.IsDir = S_ISDIR(st.st_mode);
    if (!details)
        return;
    item.Size = item.IsDir ? 0 : static_cast<int64_t>(st.st_size);
    item.MTime = static_cast<int64_t>(st.st_mtim.tv_sec);
}

} // namespace

TDirListing ListFolder(const std::string& path, bool hidden, bool details) {
    TDirListing listing;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        listing.Error = OsErrorMessage(errno);
        return listing;
    }
    // The stream now owns the descriptor: TDirCloser's closedir closes it on every later return.
    std::unique_ptr<DIR, TDirCloser> dir(::fdopendir(fd));
    if (!dir) {
        listing.Error = OsErrorMessage(errno);
        ::close(fd);
        return listing;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        TDirItem item;
        item.Name = entry->d_name;
        if (item.Name == "." || item.Name == ".." || (!hidden && IsHiddenName(item.Name)))
            continue;
        item.IsDir = entry->d_type == DT_DIR;
        // Without details, a stat is needed only when the entry's type is unknown or it is a link,
        // to learn whether it leads to a folder.
        if (details || entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
            StatItem(fd, item, details);
        item.IsZip = !item.IsDir && IsZipName(item.Name);
        listing.Items.push_back(std::move(item));
    }
    if (errno != 0)
        listing.Error = OsErrorMessage(errno);
    // Plain string order compares bytes, so "Zeta" sorts before "alpha".
    std::sort(listing.Items.begin(), listing.Items.end(),
              [](const TDirItem& a, const TDirItem& b) { return a.Name < b.Name; });
    return listing;
}

TZipTree::TZipTree(const std::string& archive) {
    // The top folder exists even when the archive holds nothing, so an empty archive that reads
    // without error lists as an empty folder.
    FFolders[""];
    try {
        TZipRead zip(archive);
        zip.ReadDirectory();
        for (const TZipDirEntry& entry : zip.Directory()) {
            const int64_t mtime = DosDateTimeToUnix(entry.Header.TimeStamp);
            std::string name = entry.Name;
            if (entry.Header.IsDir && !name.ends_with('/'))
                name += '/';
            AddEntry(name, static_cast<int64_t>(entry.Header.USize), mtime);
        }
    } catch (const std::exception& error) {
        // Entries added before the failure stay in the tree, but List then reports only this
        // error.
        FError = error.what();
    }
}

// Adds an entry and every folder above it; "a/b/" names a folder, "a/b/c" a file.
void TZipTree::AddEntry(const std::string& name, int64_t size, int64_t mtime) {
    std::string clean;
    // For "a/b/c", "a" is added to the top, "b" to "a", and "c" to "a/b" as a file of the given
    // size. For "a/b/" the loop ends after "b", which becomes a folder.
    for (size_t start = 0; start < name.size();) {
        size_t end = name.find('/', start);
        const bool last = end == std::string::npos;
        const std::string part = name.substr(start, last ? std::string::npos : end - start);
        start = last ? name.size() : end + 1;
        // Empty parts, "." and ".." never lead out of the archive's own tree.
        if (part.empty() || part == "." || part == "..")
            continue;
        TDirItem item{part, !last, false, last ? size : 0, mtime};
        item.IsZip = last && IsZipName(part);
        auto& folder = FFolders[clean];
        // A file never replaces an entry already there, so of two equal names the first wins. A
        // folder always replaces it, so every entry below a folder rewrites it with that entry's
        // time.
        if (!folder.contains(part) || item.IsDir)
            folder[part] = item;
        // clean holds the inner path in the form List expects, "a/b" with no slash at either end;
        // each folder on the way gets its own map, possibly empty.
        clean += clean.empty() ? part : "/" + part;
        if (!last)
            FFolders[clean];
    }
}

TDirListing TZipTree::List(const std::string& inner, bool hidden) const {
    TDirListing listing;
    auto folder = FFolders.find(inner);
    if (!FError.empty() || folder == FFolders.end()) {
        // A folder the archive lacks gives its quoted inner name as the error.
        listing.Error = FError.empty() ? "\"" + inner + "\"" : FError;
        return listing;
    }
    for (const auto& [name, item] : folder->second)
        if (hidden || !IsHiddenName(name))
            listing.Items.push_back(item);
    return listing;
}

std::shared_ptr<const TZipTree> TZipTreeCache::Get(const std::string& archive) {
    struct stat st {};
    const bool found = ::stat(archive.c_str(), &st) == 0;
    TCached& cached = FTrees[archive];
    // A file that cannot be stated gets size -1 and time 0; a first lookup still builds a tree,
    // because the new record has none.
    const int64_t size = found ? static_cast<int64_t>(st.st_size) : -1;
    const int64_t mtime = found ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
    if (!cached.Tree || cached.Size != size || cached.MTime != mtime)
        cached = {size, mtime, std::make_shared<const TZipTree>(archive)};
    return cached.Tree;
}

} // namespace tx
