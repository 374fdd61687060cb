/*
 * Carries out the staged restore. The constructor records the destination's times, removes
 * leftover staging folders and makes a new one with mkdtemp. The restore writes into Path().
 * Commit then either reports conflicts and stops, or optionally clears the destination and moves
 * the staged entries into place. Without a commit, the destructor deletes the stage and puts back
 * the destination's times, which making and deleting the stage had changed. Entries are examined
 * with lstat, so links are handled as links.
 */
#include "restore/StagedTarget.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

constexpr const char* kStagePrefix = ".txrestore-";

// Names other than "." and ".."; a folder that cannot be opened yields an empty list.
std::vector<std::string> EntryNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(d);
    return names;
}

bool IsRealFolder(const std::string& path) {
    struct stat st {};
    // lstat, so a link to a folder does not count as a real folder.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives a merged folder the mode and times of its restored copy.
void CopyFolderStamp(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0)
        return;
    // Only the permission bits, the special bits among them, are copied.
    chmod(to.c_str(), st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

TStagedTarget::TStagedTarget(std::string dest) : dest_(ExcludeTrailingPathDelimiter(dest)) {
    struct stat st {};
    // The times are read before the stage is made, because making it changes the destination's
    // write time.
    timesKnown_ = stat(dest_.c_str(), &st) == 0;
    times_[0] = st.st_atim;
    times_[1] = st.st_mtim;
    RemoveStaleStages();
    stage_ = AddPath(dest_, std::string(kStagePrefix) + "XXXXXX");
    // mkdtemp replaces the XXXXXX in place in stage_. On failure stage_ is empty, so Path() is
    // empty, HoldsEntries is false and Commit reports dest_.
    if (!mkdtemp(stage_.data())) {
        error_ = errno;
        stage_.clear();
    }
}

TStagedTarget::~TStagedTarget() {
    if (committed_ || stage_.empty())
        return;
    // The stage is deleted before the times are set back, since deleting it changes them again.
    DeleteDirectoryTree(stage_, true);
    if (timesKnown_)
        utimensat(AT_FDCWD, dest_.c_str(), times_, 0);
}

void TStagedTarget::RemoveStaleStages() const {
    const std::string prefix = kStagePrefix;
    for (const std::string& name : EntryNames(dest_)) {
        std::string path = AddPath(dest_, name);
        // Only a real folder whose name is the prefix plus exactly six characters, the form
        // mkdtemp makes, is removed.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            IsRealFolder(path))
            DeleteDirectoryTree(path, true);
    }
}

bool TStagedTarget::HoldsEntries() const {
    return !stage_.empty() && !EntryNames(stage_).empty();
}

std::vector<std::string> TStagedTarget::Commit(bool clear) {
    std::vector<std::string> failed;
    if (stage_.empty())
        return {dest_};
    // Conflicts are checked only without clear, since clearing removes the destination's entries
    // anyway.
    if (!clear)
        FindConflicts(stage_, dest_, failed);
    if (!failed.empty())
        return failed;
    // Set before anything moves, so a partly done move is not discarded by the destructor; its
    // failures are returned instead.
    committed_ = true;
    if (clear)
        ClearDestination(failed);
    MoveEntries(stage_, dest_, failed);
    // rmdir fails while anything is left unmoved in the stage, and the stage is then reported too.
    if (rmdir(stage_.c_str()) != 0)
        failed.push_back(stage_);
    return failed;
}

void TStagedTarget::FindConflicts(const std::string& from, const std::string& to,
                                  std::vector<std::string>& conflicts) {
    for (const std::string& name : EntryNames(from)) {
        std::string source = AddPath(from, name);
        std::string dest = AddPath(to, name);
        struct stat st {};
        // A missing entry or a link at the destination is no conflict; a link is replaced when the
        // entries are moved.
        if (lstat(dest.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        bool folder = IsRealFolder(source);
        if (folder && S_ISDIR(st.st_mode))
            FindConflicts(source, dest, conflicts);
        else if (folder || S_ISDIR(st.st_mode))
            conflicts.push_back(dest);
    }
}

void TStagedTarget::ClearDestination(std::vector<std::string>& failed) const {
    std::string stageName = ExtractFileName(stage_);
    for (const std::string& name : EntryNames(dest_)) {
        std::string path = AddPath(dest_, name);
        // Skips the staging folder itself.
        if (name == stageName)
            continue;
        bool removed =
            IsRealFolder(path) ? DeleteDirectoryTree(path, true) : unlink(path.c_str()) == 0;
        if (!removed)
            failed.push_back(path);
    }
}

void TStagedTarget::MoveEntries(const std::string& from, const std::string& to,
                                std::vector<std::string>& failed) {
    for (const std::string& name : EntryNames(from)) {
        std::string source = AddPath(from, name);
        std::string dest = AddPath(to, name);
        struct stat st {};
        bool present = lstat(dest.c_str(), &st) == 0;
        if (IsRealFolder(source) && present && S_ISDIR(st.st_mode)) {
            MoveEntries(source, dest, failed);
            // The stamp is copied after merging, because moving entries in changes the folder's
            // times. rmdir then succeeds only if every entry was moved.
            CopyFolderStamp(source, dest);
            rmdir(source.c_str());
            continue;
        }
        // A link is replaced by what the backup holds; so is a file by a file. A folder
        // and a file never replace one another.
        bool linked = present && S_ISLNK(st.st_mode);
        // If unlinking a link fails, the rename is skipped and the path is reported.
        if ((linked && unlink(dest.c_str()) != 0) || rename(source.c_str(), dest.c_str()) != 0)
            failed.push_back(dest);
    }
}

} // namespace tx
