/*
 * Restores a whole backup folder tree, or a folder inside an archive, into the target and creates
 * the folders it needs. RestoreFolder handles one folder: it lists the source, makes the
 * destination, logs links and collects the files the scan options select. It restores those files
 * through RestoreListedFile, then recurses into subfolders and copies each one's times and
 * attributes. MakeFolder and MakeFoldersBelow record each folder they create in createdDirs_,
 * parents before children, so RemoveEmptyFolders can remove them deepest first. lastFolder_ caches
 * the last folder made, so further files in it skip the checks.
 */
#include "restore/run/RestoreRun.h"

#include "formats/ArchivePath.h"
#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/run/PartFile.h"
#include "restore/run/StoredFileInfo.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

void TRestoreRun::RunWholeDirectory(const std::string& source, const std::string& target) {
    Begin(target);
    std::string archive, inner;
    bool inArchive = SplitArchivePath(source, archive, inner);
    if (!inArchive && !DirectoryExists(source)) {
        prompts_.ShowError(SafeFormat(_("Directory \"%s\" not found!"), {source}));
    } else if (!inArchive && FolderLiesInside(target, source)) {
        RefuseTargetInside(target);
    } else if (PrepareTarget(true)) {
        restoring_ = true;
        if (inArchive) {
            // This passes an empty name list and true, whereas the selected-files run passes names
            // and false.
            RestoreFromArchive(archive, inner, {}, true);
        } else {
            unsigned restored = 0, total = 0;
            RestoreFolder(source, target_, "", restored, total);
            // Empty folders are removed only after the whole walk, and only folders this run
            // created are candidates.
            if (!Options.EmptyDirs) {
                prompts_.ShowStatus(_("Delete empty directories"));
                RemoveEmptyFolders();
            }
            Summary(restored, total);
        }
    }
    Finish();
}

bool TRestoreRun::RestoreFolder(const std::string& source, const std::string& dest,
                                const std::string& relative, unsigned& restored, unsigned& total) {
    // A link in place of a folder is not followed; returning false also stops the caller from
    // copying its stamp.
    if (IsReparsePoint(source))
        return false;
    std::vector<TFolderEntry> entries;
    int rc = ListFolder(source, entries);
    // The destination is made only after the source listing succeeded. Either failure is logged,
    // this folder and its subfolders are skipped, and the run goes on.
    if (rc == 0)
        rc = MakeFolder(dest);
    if (rc != 0) {
        // The head names the relative path, or the source itself for the top folder, where
        // relative is empty.
        const std::string head =
            _("Error restoring directory: ") + (relative.empty() ? source : relative);
        Log(head); // the log's error line itself names no folder
        LogFileError(head, SystemErrorText(rc));
        return false;
    }
    for (const TFolderEntry& e : entries)
        if (e.IsLink)
            Log("   => " +
                SafeFormat(_("Symbolic link not restored: %s"), {AddPath(source, e.Name)}));
    TDirScanOptions scan{Options.Filter,  Options.UnpackGz,  Options.UnpackZip,
                         Options.BakMode, Options.BakSuffix, Options.BakDate};
    TFileCopyList files;
    // total grows folder by folder, so the second figure of the counter rises as the walk goes
    // deeper.
    total += static_cast<unsigned>(CollectFolderFiles(source, entries, scan, files));
    // restoring_ is checked in the loop condition and again after WaitWhilePaused, since a cancel
    // may arrive during the pause.
    for (size_t i = 0; i < files.Count() && restoring_; ++i) {
        WaitWhilePaused();
        if (!restoring_)
            break;
        if (RestoreListedFile(files.Info(i), AddPath(dest, files.Key(i))))
            ++restored;
        prompts_.ShowCounter(SafeFormat(_("%u of %u files restored"), {restored, total}));
    }
    // Without SubDirs only this folder's own files are restored.
    if (!Options.SubDirs)
        return true;
    for (const std::string& sub : RealSubFolders(entries)) {
        if (!restoring_)
            break;
        std::string rel = AddPath(relative, sub);
        std::string subDest = AddPath(dest, sub);
        // A subfolder is stamped only after its own files are written, since writing into a folder
        // changes its times.
        if (RestoreFolder(AddPath(source, sub), subDest, rel, restored, total))
            CopyFolderStamp(AddPath(source, sub), subDest, rel);
    }
    return true;
}

bool TRestoreRun::RestoreListedFile(const TFileCopyInfo& info, const std::string& dest) {
    Log(_("Restore: ") + info.Source + _(" to ") + target_);
    TStoredFileInfo stored;
    // The scan took the file for a zip copy of ours: one that cannot be read is an error.
    bool zipCopy = info.ZipCompressed;
    if (zipCopy && ExamineZipCopy(info.Source, stored) != zkSingleFileCopy) {
        LogFileError(_("Error reading zip-header: ") + info.Source,
                     TransferErrorText(esError | ekHeader));
        return false;
    }
    if (!OverwriteRuleFor(dest, info.Source)) {
        Log("   => " + _("An existing file was not overwritten"));
        return false;
    }
    prompts_.ShowFile(dest);
    uint32_t code = 0;
    // For a zip copy the encryption flag comes from its header rather than from the scan; the
    // scanned size decides whether the file may run in place.
    TFileOutcome outcome =
        RestoreStoredFile(info.Source, dest, info.Compressed, zipCopy,
                          zipCopy ? stored.Encrypted : info.Encrypted, info.FSize, code);
    return Settle(outcome, [&] {
        LogFileError(_("Error restoring file: ") + info.Source, TransferErrorText(code));
    });
}

void TRestoreRun::CopyFolderStamp(const std::string& source, const std::string& dest,
                                  const std::string& relative) {
    TFileData data;
    uint32_t attr = 0;
    uint32_t code = 0;
    // Attributes are copied only after the times succeed, so at most one error is logged per
    // folder.
    if (!GetFileData(source, data) || SetFileTimestamps(dest, data.TimeStamps) != 0)
        code = esError | ekTimestamp;
    else if (GetFileAttr(source, attr) != 0 || SetFileAttr(dest, attr) != 0)
        code = esError | ekAttributes;
    if (code) {
        Log(_("Error restoring directory: ") + relative);
        LogFileError(_("Error restoring directory: ") + relative, TransferErrorText(code));
    }
}

int TRestoreRun::MakeFolder(const std::string& dir) {
    std::string path = ExcludeTrailingPathDelimiter(dir);
    // Files of one folder arrive in a row, so a match with the last folder made skips all checks.
    if (path == lastFolder_) // the folder of the previous file
        return 0;
    std::string root = ExcludeTrailingPathDelimiter(target_);
    // A path strictly below the target, such as "/r/a/b" under "/r", has only "/r" forced; "a" and
    // "b" are made step by step by MakeFoldersBelow. Any other path is forced as a whole.
    bool below = path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                 path[root.size()] == '/';
    std::string top = below ? root : path;
    std::vector<std::string> missing;
    // Missing folders are noted from the top down to the first one that exists; the reversed
    // insert puts parents first in createdDirs_.
    for (std::string p = top; !p.empty() && !DirectoryExists(p); p = ParentDirectory(p))
        missing.push_back(p);
    int rc = ForceDirectories(top);
    if (rc != 0)
        return rc;
    createdDirs_.insert(createdDirs_.end(), missing.rbegin(), missing.rend());
    if (below && (rc = MakeFoldersBelow(root, path.substr(root.size() + 1))) != 0)
        return rc;
    lastFolder_ = path;
    // lastFolderMade_ is true only when the last folder created is this one.
    lastFolderMade_ = !createdDirs_.empty() && createdDirs_.back() == path;
    return 0;
}

int TRestoreRun::MakeFoldersBelow(const std::string& root, const std::string& relative) {
    std::string path = root;
    size_t pos = 0;
    while (pos < relative.size()) {
        size_t next = relative.find('/', pos);
        if (next == std::string::npos)
            next = relative.size();
        path = AddPath(path, relative.substr(pos, next - pos));
        pos = next + 1;
        // lstat does not follow links, so a link standing where a folder belongs is seen as a
        // link.
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            // A link where the backup has a folder is replaced, never followed.
            if (!S_ISLNK(st.st_mode))
                return ENOTDIR;
            if (unlink(path.c_str()) != 0)
                return errno;
        } else if (errno != ENOENT) {
            // ENOENT means the part is missing and gets created; any other lstat error ends the
            // walk.
            return errno;
        }
        if (mkdir(path.c_str(), 0777) != 0)
            return errno;
        // Every folder made here is recorded for RemoveEmptyFolders.
        createdDirs_.push_back(path);
    }
    return 0;
}

void TRestoreRun::RemoveEmptyFolders() {
    // Only folders this run created: empty folders the user had stay.
    for (auto it = createdDirs_.rbegin(); it != createdDirs_.rend(); ++it)
        rmdir(it->c_str());
    createdDirs_.clear();
    // lastFolder_ is cleared because the folder it names may just have been removed.
    lastFolder_.clear();
    folder_.Close();
}

} // namespace tx
