#include "restore/run/RestoreRun.h"

#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/ArchivePath.h"
#include "restore/run/PartFile.h"
#include "restore/run/StoredFileInfo.h"

#include <unistd.h>

namespace tx {

using Internal::StoredFileTime;

void TRestoreRun::RunWholeDirectory(const std::string& source, const std::string& target) {
    Begin(target);
    std::string archive, inner;
    bool inArchive = SplitArchivePath(source, archive, inner);
    if (!inArchive && !DirectoryExists(source)) {
        prompts_.ShowError(SafeFormat(_("Directory \"%s\" not found!"), {source}));
    } else if (PrepareTarget(true)) {
        restoring_ = true;
        if (inArchive) {
            RestoreFromArchive(archive, inner, {}, true);
        } else {
            unsigned restored = 0, total = 0;
            RestoreFolder(source, target_, "", restored, total);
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
    if (IsReparsePoint(source))
        return false;
    std::vector<TFolderEntry> entries;
    int rc = ListFolder(source, entries);
    if (rc == 0)
        rc = MakeFolder(dest);
    if (rc != 0) {
        LogFileError(_("Error restoring directory: ") + (relative.empty() ? source : relative),
                     SystemErrorText(rc));
        return false;
    }
    TDirScanOptions scan{Options.Filter,  Options.UnpackGz,  Options.UnpackZip,
                         Options.BakMode, Options.BakSuffix, Options.BakDate};
    TFileCopyList files;
    total += static_cast<unsigned>(CollectFolderFiles(source, entries, scan, files));
    for (size_t i = 0; i < files.Count() && restoring_; ++i) {
        WaitWhilePaused();
        if (!restoring_)
            break;
        if (RestoreListedFile(files.Info(i), AddPath(dest, files.Key(i))))
            ++restored;
        prompts_.ShowCounter(SafeFormat(_("%u of %u files restored"), {restored, total}));
    }
    if (!Options.SubDirs)
        return true;
    for (const std::string& sub : RealSubFolders(entries)) {
        if (!restoring_)
            break;
        std::string rel = AddPath(relative, sub);
        std::string subDest = AddPath(dest, sub);
        if (RestoreFolder(AddPath(source, sub), subDest, rel, restored, total))
            CopyFolderStamp(AddPath(source, sub), subDest, rel);
    }
    return true;
}

bool TRestoreRun::RestoreListedFile(const TFileCopyInfo& info, std::string dest) {
    Log(_("Restore: ") + info.Source + _(" to ") + target_);
    TStoredFileInfo stored;
    bool zipCopy = info.ZipCompressed && ExamineZipCopy(info.Source, stored) == zkSingleFileCopy;
    if (info.ZipCompressed && !zipCopy)
        dest = AddPath(ExtractFileDir(dest), ExtractFileName(info.Source));
    if (!OverwriteRule(dest, StoredFileTime(info.Source))) {
        Log("   => " + _("An existing file was not overwritten"));
        return false;
    }
    prompts_.ShowFile(dest);
    uint32_t code = 0;
    TFileOutcome outcome = RestoreStoredFile(info.Source, dest, info.Compressed, zipCopy,
                                             zipCopy ? stored.Encrypted : info.Encrypted, code);
    return Settle(outcome, [&] {
        LogFileError(_("Error restoring file: ") + info.Source, TransferErrorText(code));
    });
}

void TRestoreRun::CopyFolderStamp(const std::string& source, const std::string& dest,
                                  const std::string& relative) {
    TFileData data;
    uint32_t attr = 0;
    uint32_t code = 0;
    if (!GetFileData(source, data) || SetFileTimestamps(dest, data.TimeStamps) != 0)
        code = esError | ekTimestamp;
    else if (GetFileAttr(source, attr) != 0 || SetFileAttr(dest, attr) != 0)
        code = esError | ekAttributes;
    if (code)
        LogFileError(_("Error restoring directory: ") + relative, TransferErrorText(code));
}

int TRestoreRun::MakeFolder(const std::string& dir) {
    std::string path = ExcludeTrailingPathDelimiter(dir);
    if (path == lastFolder_) // the folder of the previous file
        return 0;
    std::vector<std::string> missing;
    for (std::string p = path; !p.empty() && !DirectoryExists(p); p = ParentDirectory(p))
        missing.push_back(p);
    int rc = ForceDirectories(path);
    if (rc == 0) {
        createdDirs_.insert(createdDirs_.end(), missing.rbegin(), missing.rend());
        lastFolder_ = path;
    }
    return rc;
}

void TRestoreRun::RemoveEmptyFolders() {
    // Only folders this run created: empty folders the user had stay.
    for (auto it = createdDirs_.rbegin(); it != createdDirs_.rend(); ++it)
        rmdir(it->c_str());
    createdDirs_.clear();
    lastFolder_.clear();
}

} // namespace tx
