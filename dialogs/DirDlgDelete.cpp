/*
 * Deletes a folder tree bottom-up through directory descriptors, counting removed files, removed
 * folders and failures in a TTreeDeletion. DeleteTree opens the parent folder, then
 * DeleteSubfolder and DeleteContents recurse, opening each subfolder with openat relative to its
 * parent and O_NOFOLLOW, so a symlink is never followed into. A failure deep down leaves its
 * ancestors in place, while their siblings are still tried.
 */
#include "dialogs/DirDlgDelete.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool IsDirectoryEntry(int dirFd, const dirent& entry) {
    // Some filesystems report DT_UNKNOWN; then fstatat without following links decides, so a
    // symlink to a folder counts as a file and is unlinked.
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat st {};
    return ::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Empties the opened folder; true when nothing is left in it.
bool DeleteContents(int dirFd, TTreeDeletion& counts);

// Empties and removes the subfolder 'name' of the folder 'parentFd'.
bool DeleteSubfolder(int parentFd, const char* name, TTreeDeletion& counts) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !DeleteContents(fd, counts)) {
        ++counts.Failures;
        return false;
    }
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0) {
        ++counts.Failures;
        return false;
    }
    ++counts.Dirs;
    return true;
}

bool DeleteContents(int dirFd, TTreeDeletion& counts) {
    // On success the DIR owns dirFd and closedir closes it; only the failure path closes it by
    // hand.
    std::unique_ptr<DIR, TDirCloser> dir(::fdopendir(dirFd));
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsDirectoryEntry(dirFd, *entry)) {
            // The call comes before && so every subfolder is attempted even after an earlier
            // failure.
            empty = DeleteSubfolder(dirFd, name.c_str(), counts) && empty;
        } else if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++counts.Files;
        } else {
            ++counts.Failures;
            empty = false;
        }
    }
    return empty;
}

} // namespace

TTreeDeletion DeleteTree(const std::string& folder) {
    TTreeDeletion counts;
    // Searching from size-2 skips one trailing slash. Example: "/home/x/old/" finds the slash at
    // 7, giving parent "/home/x" and, after trimming, name "old"; a path with no slash before its
    // last character fails.
    const std::string::size_type slash =
        folder.size() < 2 ? std::string::npos : folder.find_last_of('/', folder.size() - 2);
    if (slash == std::string::npos) {
        ++counts.Failures;
        return counts;
    }
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    std::string name = folder.substr(slash + 1);
    while (name.ends_with('/'))
        name.pop_back();
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0 || name.empty()) {
        ++counts.Failures;
        if (parentFd >= 0)
            ::close(parentFd);
        return counts;
    }
    DeleteSubfolder(parentFd, name.c_str(), counts);
    ::close(parentFd);
    return counts;
}

} // namespace tx
