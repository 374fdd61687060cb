/*
 * Runs the schedule restore: ScanSchedule builds the list of stored files, RestoreScheduleList
 * confirms and walks it, and ScheduleRestoreFile restores each entry. Small plain files under
 * "Always" go to the file queue instead (QueueFile). Queued files are settled in order by
 * SettleQueued, both before each new file and whenever a file is restored directly, so the log
 * keeps the list's order. The restored count, byte sum and errors are summed up at the end.
 */
#include "restore/run/RestoreRun.h"
#include "restore/run/RunTexts.h"

#include "formats/ArchivePath.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/ByteSizeText.h"
#include "restore/run/FileQueue.h"
#include "restore/run/PartFile.h"
#include "restore/run/StoredFileInfo.h"

namespace tx {

using Internal::FilesText;

bool TRestoreRun::ScanSchedule(const std::string& root, TFileCopyList& list) {
    std::string archive, inner;
    // A root inside a zip archive is refused before any scan.
    if (SplitArchivePath(root, archive, inner)) {
        prompts_.ShowError(_("Zip archives are not supported to restore files from schedule!"));
        return false;
    }
    prompts_.ShowStatus(_("Scanning directories"));
    prompts_.ShowFile(_("Searching for files"));
    TScheduleScanOptions options = Options.Schedule;
    options.Filter = Options.Filter;
    TScanHooks hooks;
    // The scan stops on the run's own stop or on the prompts' scan stop.
    hooks.Stopped = [this] { return !restoring_ || prompts_.ScanStopped(); };
    hooks.WaitWhilePaused = [this] { WaitWhilePaused(); };
    hooks.Found = [this](size_t n) {
        prompts_.ShowStatus(_("Found: ") + FilesText(n));
        prompts_.ProcessEvents();
    };
    // restoring_ is set only for the scan so that Stop can end it; it is cleared again so the
    // restore starts only after the user confirms.
    restoring_ = true;
    bool complete = ScheduleScan(root, options, hooks, list);
    restoring_ = false;
    return complete;
}

void TRestoreRun::RunSchedule(const std::string& root, const std::string& target) {
    Begin(target);
    TFileCopyList list;
    if (FolderLiesInside(target, root))
        RefuseTargetInside(target);
    else if (ScanSchedule(root, list))
        RestoreScheduleList(list);
    Finish();
}

void TRestoreRun::RestoreScheduleList(const TFileCopyList& list) {
    if (list.Count() == 0) {
        prompts_.ShowInformation(_("No matching files for Restore found!"));
        return;
    }
    // The target must exist or be created, and a non-empty target needs a second yes.
    if (!PrepareTarget(true) ||
        !prompts_.AskYesNo(_("Restore files") + "\r\n" +
                           SafeFormat(_("%s found - start restore?"), {FilesText(list.Count())})))
        return;
    restoring_ = true;
    unsigned restored = 0;
    int64_t restoredSize = 0, totalSize = 0;
    // totalSize sums the stored sizes from the list.
    for (size_t i = 0; i < list.Count(); ++i)
        totalSize += list.Info(i).FSize;
    for (size_t i = 0; i < list.Count() && restoring_; ++i) {
        WaitWhilePaused();
        if (!restoring_)
            break;
        // Only queued files whose copy has finished are settled here, so the loop keeps going
        // while others copy.
        SettleQueued(false, restored, restoredSize);
        // Progress is a percentage: entry 3 of 8 gives 3 * 100 / 8 = 37.
        ScheduleRestoreFile(list.Key(i), list.Info(i), static_cast<int>(i * 100 / list.Count()),
                            restored, restoredSize);
    }
    // After a stop, queued copies are dropped, and the final SettleQueued then discards each
    // remaining file.
    if (queue_ && !restoring_)
        queue_->Drop();
    SettleQueued(true, restored, restoredSize);
    std::string text = SafeFormat(_("%u of %u files restored (%s of %s)"),
                                  {restored, static_cast<unsigned>(list.Count()),
                                   ByteSizeText(restoredSize), ByteSizeText(totalSize)});
    Log(text);
    if (errorCount_ == 0)
        prompts_.ShowInformation(text);
    else
        prompts_.ShowErrorDetails(
            caption_,
            SafeFormat(_("%u of %u files restored - %u errors"),
                       {restored, static_cast<unsigned>(list.Count()), errorCount_}),
            errors_);
}

void TRestoreRun::ScheduleRestoreFile(const std::string& relative, const TFileCopyInfo& info,
                                      int progress, unsigned& restored, int64_t& restoredSize) {
    TMappedName mapped = MapStoredFile(info.Source, relative, Options.UnpackGz, Options.UnpackZip);
    bool plain = !mapped.Compressed && !mapped.ZipCompressed && !mapped.Encrypted;
    std::string dest = AddPath(target_, mapped.Name);
    Internal::TQueuedFile file{.Source = info.Source,
                               .Shown = relative,
                               .LogLine = _("Restore: ") + relative + _(" to ") + target_,
                               .Progress = progress,
                               .Size = info.FSize};
    // A queued file is done here; its log line and count come later from SettleQueued.
    if (plain && QueueFile(dest, file))
        return;
    // All queued files are settled first, so the files already queued are logged before this one.
    SettleQueued(true, restored, restoredSize);
    prompts_.SetProgress(progress);
    prompts_.ShowFile(relative);
    Log(file.LogLine);
    int64_t size = info.FSize;
    TStoredFileInfo stored;
    if (mapped.Compressed) {
        if (!ExamineGzipCopy(info.Source, stored)) {
            LogFileError(_("Error reading gz-header: ") + info.Source,
                         TransferErrorText(esError | ekHeader));
            return;
        }
        mapped.Encrypted = stored.Encrypted;
        // A negative size from the gzip header leaves the listed size.
        size = stored.Size >= 0 ? stored.Size : size;
    } else if (mapped.ZipCompressed) {
        // Only a zip holding a single-file copy can be restored this way.
        if (ExamineZipCopy(info.Source, stored) != zkSingleFileCopy) {
            LogFileError(_("Error reading zip-header: ") + info.Source,
                         TransferErrorText(esError | ekHeader));
            return;
        }
        mapped.Encrypted = stored.Encrypted;
        size = stored.Size;
    } else if (mapped.Encrypted) {
        // For an encrypted file the shown size is 30 bytes less than the stored one, never below
        // 0: 20 gives 0.
        size = std::max<int64_t>(0, size - 30);
    }
    // The overwrite rule runs before MakeFolder, so a skipped file makes no folder.
    if (!OverwriteRuleFor(dest, info.Source)) {
        Log("   => " + _("An existing file was not overwritten"));
        return;
    }
    if (MakeFolder(ExtractFileDir(dest)) != 0) {
        LogFileError(_("Error restoring file: ") + info.Source,
                     TransferErrorText(esError | ekCreateDir));
        return;
    }
    uint32_t code = 0;
    TFileOutcome outcome =
        RestoreStoredFile(info.Source, dest, mapped.Compressed, mapped.ZipCompressed,
                          mapped.Encrypted, info.FSize, code);
    // Settle calls the lambda only for a failure, and the file is counted only when it returns
    // true.
    if (Settle(outcome, [&] {
            LogFileError(_("Error restoring file: ") + info.Source, TransferErrorText(code));
        })) {
        ++restored;
        restoredSize += size;
    }
}

bool TRestoreRun::QueueFile(const std::string& dest, Internal::TQueuedFile& file) {
    // Only "Always" with a file of at most kSmallStoredFile bytes can be queued.
    if (Options.Overwrite.Mode != omAlways || file.Size > Internal::kSmallStoredFile)
        return false;
    // "Always" replaces whatever is there: the folder can be made before the rule looks.
    std::string dir = ExtractFileDir(dest);
    // MakeFolder runs first because LooksForExisting compares dest's folder with the lastFolder_
    // that MakeFolder just set.
    if (MakeFolder(dir) != 0 || LooksForExisting(dest))
        return false;
    if (!queue_)
        queue_ = std::make_unique<Internal::TFileQueue>(
            Internal::TQueueOptions{Options.CreationTime, Options.ResetArchive});
    // The temporary file is created now, relative to the open folder; it is renamed later in
    // SettleQueued.
    file.Part = std::make_unique<Internal::TPartFile>(dest, folder_.Get(target_, dir));
    // The holder keeps the folder open even after folder_ moves on to another folder.
    file.Folder = folder_.Hold();
    queue_->Push(std::move(file));
    return true;
}

void TRestoreRun::SettleQueued(bool all, unsigned& restored, int64_t& restoredSize) {
    while (queue_) {
        Internal::TQueuedFile file; // fresh each time: its copy goes before its folder
        // With all false, Pop returns only the copies already finished; returning here leaves the
        // rest queued.
        if (!queue_->Pop(file, all))
            return;
        // Going on lets the file leave scope uncommitted, so its destructor removes the temporary
        // file.
        if (!restoring_)
            continue; // stopped: the copy is removed, the destination left as it is
        prompts_.SetProgress(file.Progress);
        prompts_.ShowFile(file.Shown);
        Log(file.LogLine);
        // A copy that failed keeps its own code, and only a finished copy is renamed into place.
        uint32_t code = file.Code != 0 ? file.Code : file.Part->Commit();
        if (code == 0) {
            ++restored;
            restoredSize += file.Size;
        } else {
            LogFileError(_("Error restoring file: ") + file.Source, TransferErrorText(code));
        }
    }
}

} // namespace tx
