/*
 * Walks a mail folder recursively, skipping folders it may not enter, and collects its leaves:
 * files, links and folders that hold nothing, each named relative to the folder. The list is then
 * sorted by name for the window.
 */
#include "mailvor/ProfileFiles.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace tx {

namespace fs = std::filesystem;

namespace {

TProfileFile Entry(const fs::directory_entry& entry, const fs::path& root) {
    TProfileFile file{fs::relative(entry.path(), root).generic_string(), 0, 0};
    struct stat st {};
    // lstat describes a link itself, so a link shows its own time and, not being a regular file,
    // size 0. When lstat fails, both values stay 0.
    if (::lstat(entry.path().c_str(), &st) == 0) {
        file.Modified = st.st_mtime;
        if (S_ISREG(st.st_mode))
            file.Size = static_cast<uintmax_t>(st.st_size);
    }
    return file;
}

bool IsEmptyFolder(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_directory(ec) && !entry.is_symlink(ec) &&
           fs::directory_iterator(entry.path(), ec) == fs::directory_iterator();
}

} // namespace

bool ListProfileFiles(const std::string& folder, std::vector<TProfileFile>& files) {
    files.clear();
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return false;
    // An error while advancing ends the walk early; the entries gathered so far are still sorted
    // and reported as success.
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        if (IsEmptyFolder(entry)) {
            files.push_back(Entry(entry, folder));
            files.back().Name += "/";
        } else if (!entry.is_directory(ec) || entry.is_symlink(ec)) {
            files.push_back(Entry(entry, folder));
        }
    }
    std::sort(files.begin(), files.end(),
              [](const TProfileFile& a, const TProfileFile& b) { return a.Name < b.Name; });
    return true;
}

} // namespace tx
