/*
 * Moves a folder tree: by rename when the file system allows it, otherwise by copying and then
 * deleting. TTreeCopy copies into the target and writes files and links under hidden temporary
 * names. CopyThenDelete then gives them their names, checks the copy against the source, flushes
 * it to disk and only then removes the source. A failure before the removal undoes what the copy
 * created. Results are errno values, with 0 for success.
 */
#include "mailvor/FolderMove.h"

#include "formats/PathUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace tx {

namespace {

namespace fs = std::filesystem;

// An error_code that is set but carries 0 becomes EIO; a clear one gives 0.
int ErrnoOf(const std::error_code& ec) {
    return ec ? (ec.value() != 0 ? ec.value() : EIO) : 0;
}

// Copies a tree into a folder. Files and links are written under temporary names first
// and take their names only once everything was copied, so a failure leaves the entries
// of the target as they were.
class TTreeCopy {
public:
    // FIdle is held by reference, so the callback must outlive the copy.
    explicit TTreeCopy(const std::function<void()>& idle) : FIdle(idle) {}

    int Copy(const fs::path& from, const fs::path& to);
    // Gives every copied file and link its name.
    int Commit();
    // Removes what the copy created, the deepest entries first.
    void Undo();

private:
    int CopyEntry(const fs::directory_entry& entry, const fs::path& target);
    int CopyFolder(const fs::directory_entry& entry, const fs::path& target);
    int CopyFile(const fs::path& from, const fs::path& to);
    int CopyLink(const fs::path& from, const fs::path& to);
    fs::path Pending(const fs::path& target, bool folderInTheWay, int& rc);

    // Existed records whether the target was already there, so Commit adds only new targets to
    // FCreated.
    struct TPending {
        fs::path Temporary;
        fs::path Target;
        bool Existed;
    };

    const std::function<void()>& FIdle;
    // Folders and committed targets the copy made, in creation order; Undo removes them in
    // reverse.
    std::vector<fs::path> FCreated;
    std::vector<TPending> FPending;
};

// Copies the entries directly in 'from' and goes deeper through CopyFolder. The first error stops
// the walk and is returned, and the idle callback runs after each entry.
int TTreeCopy::Copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (int rc = CopyEntry(*it, to / it->path().filename()))
            return rc;
        if (FIdle)
            FIdle();
    }
    // 0 after a full walk, or the iterator's error, for example when 'from' cannot be read.
    return ErrnoOf(ec);
}

int TTreeCopy::CopyEntry(const fs::directory_entry& entry, const fs::path& target) {
    std::error_code ec;
    // symlink_status is used so that a link is copied as a link and never followed.
    fs::file_status status = entry.symlink_status(ec);
    if (ec)
        return ErrnoOf(ec);
    if (fs::is_symlink(status))
        return CopyLink(entry.path(), target);
    if (fs::is_directory(status))
        return CopyFolder(entry, target);
    // Anything that is neither a link nor a folder goes through copy_file.
    return CopyFile(entry.path(), target);
}

int TTreeCopy::CopyFolder(const fs::directory_entry& entry, const fs::path& target) {
    std::error_code ec;
    fs::file_status existing = fs::symlink_status(target, ec);
    // An existing folder is merged into, while a non-folder in the way fails with ENOTDIR.
    if (!fs::exists(existing)) {
        if (!fs::create_directory(target, ec))
            return ErrnoOf(ec) ? ErrnoOf(ec) : EEXIST;
        FCreated.push_back(target);
    } else if (!fs::is_directory(existing)) {
        return ENOTDIR;
    }
    if (int rc = Copy(entry.path(), target))
        return rc;
    // Mode and time are set after the contents, because writing into the folder changes its time;
    // failures here are ignored.
    fs::permissions(target, entry.symlink_status(ec).permissions(), ec);
    fs::last_write_time(target, fs::last_write_time(entry.path(), ec), ec);
    return 0;
}

// The temporary name for 'target'; an empty path, with rc set, when a folder is in the way.
fs::path TTreeCopy::Pending(const fs::path& target, bool folderInTheWay, int& rc) {
    if (folderInTheWay) {
        rc = EISDIR;
        return {};
    }
    // A target a/inbox gets the temporary a/.inbox.txmove~, beside the target, so the later rename
    // stays within one folder.
    fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".txmove~");
    std::error_code ec;
    // The entry is registered before anything is written, so Undo also removes a partial
    // temporary.
    FPending.push_back({temporary, target, fs::exists(fs::symlink_status(target, ec))});
    return temporary;
}

int TTreeCopy::CopyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    int rc = 0;
    fs::path temporary = Pending(to, fs::is_directory(fs::symlink_status(to, ec)), rc);
    if (temporary.empty())
        return rc;
    // overwrite_existing replaces a temporary left behind from an earlier attempt.
    if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec))
        return ErrnoOf(ec) ? ErrnoOf(ec) : EIO;
    // Failing to carry over the modification time fails the copy.
    fs::last_write_time(temporary, fs::last_write_time(from, ec), ec);
    return ErrnoOf(ec);
}

int TTreeCopy::CopyLink(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::path link = fs::read_symlink(from, ec);
    if (ec)
        return ErrnoOf(ec);
    int rc = 0;
    fs::path temporary = Pending(to, fs::is_directory(fs::symlink_status(to, ec)), rc);
    if (temporary.empty())
        return rc;
    // create_symlink fails when the name exists, so a leftover temporary is removed first.
    fs::remove(temporary, ec);
    fs::create_symlink(link, temporary, ec);
    return ErrnoOf(ec);
}

// Renames from the last registered entry to the first; after a failed rename the remaining entries
// stay pending, so Undo still removes their temporaries.
int TTreeCopy::Commit() {
    while (!FPending.empty()) {
        // The entry is copied out because pop_back comes before its use.
        TPending pending = FPending.back();
        if (::rename(pending.Temporary.c_str(), pending.Target.c_str()) != 0)
            return errno;
        FPending.pop_back();
        if (!pending.Existed)
            FCreated.push_back(pending.Target);
    }
    return 0;
}

void TTreeCopy::Undo() {
    std::error_code ec;
    // Temporaries go first, then created entries in reverse order, so each folder's contents are
    // removed before the folder itself.
    for (const TPending& pending : FPending)
        fs::remove(pending.Temporary, ec);
    FPending.clear();
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
        fs::remove(*it, ec);
    FCreated.clear();
}

// Every entry below 'from' has its counterpart below 'to': folders, links, and files of
// the same size.
int VerifyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path target = to / it->path().lexically_relative(from);
        fs::file_status source = it->symlink_status(ec);
        fs::file_status copy = fs::symlink_status(target, ec);
        // A missing counterpart differs in type from its source, so it ends in EIO as well.
        if (ec || source.type() != copy.type())
            return EIO;
        if (!fs::is_regular_file(source))
            continue;
        std::error_code sizeError;
        // Only regular files are compared, and only by size, not by content.
        if (fs::file_size(it->path(), ec) != fs::file_size(target, sizeError) || sizeError)
            return EIO;
    }
    return ErrnoOf(ec);
}

// Flushes the file system of 'folder' so the copies are on the disk before the originals go.
int SyncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail unless 'folder' is a directory.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int rc = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

int CopyThenDelete(const std::string& source, const std::string& dest,
                   const std::function<void()>& idle) {
    TTreeCopy copy(idle);
    int rc = copy.Copy(source, dest);
    // Each step runs only when every earlier one returned 0.
    if (rc == 0)
        rc = copy.Commit();
    if (rc == 0)
        rc = VerifyTree(source, dest);
    if (rc == 0)
        rc = SyncFolder(dest);
    if (rc != 0) {
        copy.Undo();
        return rc;
    }
    // Everything is safe in 'dest'; a file that cannot be deleted stays behind.
    std::error_code ec;
    // Errors from the removal are ignored; the move still counts as done.
    fs::remove_all(source, ec);
    return 0;
}

} // namespace

int MoveFolder(const std::string& source, const std::string& dest,
               const std::function<void()>& idle) {
    // Trailing delimiters are stripped so IsSubPath and rename see plain paths.
    const std::string from = ExcludeTrailingPathDelimiter(source);
    const std::string to = ExcludeTrailingPathDelimiter(dest);
    // When IsSubPath(to, from) holds, EINVAL is returned before anything is touched.
    if (IsSubPath(to, from))
        return EINVAL;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    int rc = errno;
    // Only cross-device, non-empty, existing-target and busy errors fall back to copying; any
    // other rename error is returned as it is.
    if (rc != EXDEV && rc != ENOTEMPTY && rc != EEXIST && rc != EBUSY)
        return rc;
    return CopyThenDelete(from, to, idle);
}

} // namespace tx
