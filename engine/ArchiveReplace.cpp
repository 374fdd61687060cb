/*
 * Replaces an archive, which may be split into segment files, by way of private folders beside it.
 * TArchiveReplacement makes a "~txnew." folder where the new set is written under FNewName, Commit
 * moves that set into place, and the destructor deletes the folder with whatever is left in it.
 * When a split set is involved, the old set first moves to a "~txold." folder (the archive file
 * first), then the new set moves in (the archive file last); if that fails, the old set goes back.
 * RecoverArchive later finishes or undoes an interrupted Commit. The other helpers act on the
 * whole set that SetNames finds.
 */
#include "engine/ArchiveReplace.h"

#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipStream.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipTypes.h"
#include "platform/Translation.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tx {

namespace {

// HasMark recognizes these marks followed by exactly the six characters that mkdtemp fills in.
constexpr const char* kNewMark = "~txnew.";
constexpr const char* kOldMark = "~txold.";

// A private folder beside 'archive' (".backup.zip~txnew.XXXXXX"), 0700.
std::string MakePrivateFolder(const std::string& archive, const char* mark) {
    std::string pattern =
        AddPath(ExtractFileDir(archive), "." + ExtractFileName(archive) + mark + "XXXXXX");
    // mkdtemp fills in the X's and creates the folder; on failure the empty result leaves errno
    // for the caller.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool IsEntry(const std::string& path, bool& isDir) {
    struct stat st {};
    // lstat means a symbolic link counts as an entry but never as a folder.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    isDir = S_ISDIR(st.st_mode);
    return true;
}

// The names (without folder) of the set of 'archive' present in its folder: segments in
// order, the archive file last. A folder at a name ends the set.
std::vector<std::string> SetNames(const std::string& archive) {
    std::vector<std::string> names;
    bool isDir = false;
    // Counting stops at the first missing segment. Example: segments 0 and 1 present and 2 missing
    // gives segment 0, segment 1 and then the archive name.
    for (unsigned n = 0; IsEntry(SegmentFileName(archive, n), isDir) && !isDir; ++n)
        names.push_back(ExtractFileName(SegmentFileName(archive, n)));
    if (IsEntry(archive, isDir) && !isDir)
        names.push_back(ExtractFileName(archive));
    return names;
}

// Moves the names from one folder to the other in the given order; on a failure moves
// back what was moved and returns errno.
int MoveNames(const std::vector<std::string>& names, const std::string& from,
              const std::string& to) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (::rename(AddPath(from, names[i]).c_str(), AddPath(to, names[i]).c_str()) == 0)
            continue;
        int code = errno;
        // Moves already made are undone in reverse order; failures while undoing are ignored.
        while (i-- > 0)
            ::rename(AddPath(to, names[i]).c_str(), AddPath(from, names[i]).c_str());
        return code;
    }
    return 0;
}

// Moves the names back in order up to the first failure: the archive file, moved last,
// is back only when its whole set is.
bool PutBack(const std::vector<std::string>& names, const std::string& from,
             const std::string& to) {
    for (const auto& name : names)
        if (::rename(AddPath(from, name).c_str(), AddPath(to, name).c_str()) != 0)
            return false;
    return true;
}

// The set aside in 'aside' goes back under its names; segments of a newer set beyond its
// last one are removed.
void MoveBack(const std::string& aside, const std::string& archive) {
    // The old set is looked up inside 'aside', under the archive's own name.
    std::vector<std::string> names = SetNames(AddPath(aside, ExtractFileName(archive)));
    if (!PutBack(names, aside, ExtractFileDir(archive)))
        return;
    ZipFormat::EndInfo end;
    try {
        auto stream = TZipStream::OpenRead(archive);
        if (!Internal::ReadEndInfo(*stream, end))
            return;
    } catch (const EStreamError&) {
        return;
    }
    // The restored end record's disk number marks where the old set's segments end. Example: disk
    // 2 keeps segments 0 and 1 and removes 2, 3 and on, which belong to the newer set.
    for (unsigned n = end.thisDisk; FileExists(SegmentFileName(archive, n)); ++n)
        ::unlink(SegmentFileName(archive, n).c_str());
}

bool HasMark(const std::string& name, const std::string& archive, const char* mark) {
    std::string prefix = "." + ExtractFileName(archive) + mark;
    // Example: the archive name with the new mark and "Ab12cd" matches; any other length does not.
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TArchiveReplacement::TArchiveReplacement(std::string archive) : FArchive(std::move(archive)) {
    FFolder = MakePrivateFolder(FArchive, kNewMark);
    // The new set cannot be written without its folder, so this throws EZipError with the kind
    // ekCreate.
    if (FFolder.empty()) {
        int code = errno;
        throw EZipError(SafeFormat(_("Error creating \"%s\""), {FArchive}), esError | ekCreate,
                        code, SystemErrorText(code));
    }
    FNewName = AddPath(FFolder, ExtractFileName(FArchive));
}

TArchiveReplacement::~TArchiveReplacement() {
    // Runs whether or not Commit succeeded, so an uncommitted new set never stays behind.
    DeleteDirectoryTree(FFolder, true);
}

bool TArchiveReplacement::Commit(mode_t mode, std::string& error) {
    // The mode is set while the new set is still private, before anything moves in.
    SetArchiveMode(FNewName, mode);
    std::string dir = ExtractFileDir(FArchive);
    std::vector<std::string> fresh = SetNames(FNewName);
    std::vector<std::string> old = SetNames(FArchive);
    bool oldUnsplit = old.empty() || (old.size() == 1 && old[0] == ExtractFileName(FArchive));
    // One new file replacing an unsplit archive needs a single rename, which replaces the old file
    // in one step.
    bool single = fresh.size() == 1 && oldUnsplit;
    if (single && ::rename(FNewName.c_str(), FArchive.c_str()) == 0)
        return true;
    if (single) {
        error = SystemErrorText(errno);
        return false;
    }
    std::string aside = MakePrivateFolder(FArchive, kOldMark);
    // The archive file leaves first, so RecoverArchive can tell an interrupted swap by the missing
    // archive name.
    std::vector<std::string> oldFirstArchive(old.rbegin(), old.rend());
    // A failed mkdtemp leaves its errno; otherwise the first failing rename decides.
    int code = aside.empty() ? errno : MoveNames(oldFirstArchive, dir, aside);
    // If moving the new set in fails, MoveNames has already taken back its own moves, and the old
    // set is then put back.
    if (code == 0 && (code = MoveNames(fresh, FFolder, dir)) != 0)
        PutBack(old, aside, dir);
    // What could not go back stays for RecoverArchive.
    if (!aside.empty() && code == 0)
        DeleteDirectoryTree(aside, true);
    else if (!aside.empty())
        ::rmdir(aside.c_str());
    // The error text comes from the first failing step.
    if (code != 0)
        error = SystemErrorText(code);
    return code == 0;
}

void RecoverArchive(const std::string& archive) {
    std::string dir = ExtractFileDir(archive);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> fresh, aside;
    // Every folder in the archive's directory with either mark, of any age, is collected.
    while (dirent* e = ::readdir(d)) {
        if (HasMark(e->d_name, archive, kNewMark))
            fresh.push_back(AddPath(dir, e->d_name));
        else if (HasMark(e->d_name, archive, kOldMark))
            aside.push_back(AddPath(dir, e->d_name));
    }
    ::closedir(d);
    for (const auto& folder : aside) {
        bool isDir = false;
        // The old set goes back only when no archive is in place. Its folder is deleted only once
        // an archive exists, so a failed restore keeps it for a later call.
        if (!IsEntry(archive, isDir))
            MoveBack(folder, archive);
        if (IsEntry(archive, isDir))
            DeleteDirectoryTree(folder, true);
    }
    // New-set folders are always leftovers of a run that never committed.
    for (const auto& folder : fresh)
        DeleteDirectoryTree(folder, true);
}

bool IsArchiveFileName(const std::string& name, const std::string& zipName) {
    if (name == zipName || HasMark(name, zipName, kNewMark) || HasMark(name, zipName, kOldMark))
        return true;
    // The stem is segment 0's file name without its last two characters, and a segment name is
    // that stem followed by two or more digits: stem plus "123" matches, stem plus "1" or "1a"
    // does not.
    std::string stem = ExtractFileName(SegmentFileName(zipName, 0));
    stem.resize(stem.size() - 2); // "backup.z"
    if (name.size() < stem.size() + 2 || name.compare(0, stem.size(), stem) != 0)
        return false;
    for (size_t i = stem.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int RemoveArchive(const std::string& archive) {
    int first = 0;
    // Removal goes on past failures; the first errno is returned, and 0 when every file went or no
    // set was found.
    for (const auto& name : SetNames(archive))
        if (::unlink(AddPath(ExtractFileDir(archive), name).c_str()) != 0 && first == 0)
            first = errno;
    return first;
}

void SetArchiveMode(const std::string& archive, mode_t mode) {
    for (const auto& name : SetNames(archive)) {
        // O_NOFOLLOW skips links, O_NONBLOCK keeps the open from waiting on a FIFO, and fstat
        // limits the change to regular files; any failure just skips that file.
        int fd = ::open(AddPath(ExtractFileDir(archive), name).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(fd, mode);
        ::close(fd);
    }
}

} // namespace tx
