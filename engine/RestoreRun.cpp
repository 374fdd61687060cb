#include "engine/RestoreRun.h"

#include "engine/RunProgress.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/FolderListing.h"
#include "restore/RestorePrompts.h"
#include "restore/StagedTarget.h"
#include "restore/run/RestoreRun.h"
#include "restore/run/StoredFileInfo.h"

#include <optional>

namespace tx {

namespace {

// Answers the run's questions without a person: the job's password once, yes to every
// question, messages to the log. A file that needs a password the job does not have, or
// a second request (the password was wrong), ends the whole run: the copies are never
// restored still encrypted.
class TEnginePrompts : public RestorePrompts {
public:
    TEnginePrompts(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop,
                   TRunProgress* progress)
        : FJob(job), FLog(log), FStop(stop), FProgress(progress) {}

    TPasswordAnswer AskPassword(const std::string&, const std::string& prompt, bool,
                                std::string& password) override {
        if (FPasswordGiven || FJob.Password.empty()) {
            FRun->Abort(prompt);
            return paCancel;
        }
        FPasswordGiven = true;
        password = FJob.Password;
        return paOk;
    }
    bool AskYesNo(const std::string&) override { return true; }
    void ShowError(const std::string& text) override { FLog.Error(text); }
    void ShowInformation(const std::string& text) override { FLog.Info(text); }
    void ShowErrorDetails(const std::string&, const std::string&,
                          const std::vector<std::string>&) override {}
    // A status window shows the file and counts the files done (one counter text each).
    void ShowFile(const std::string& name) override {
        if (FProgress)
            FProgress->SetCurrentFile(name);
    }
    void ShowCounter(const std::string&) override {
        if (FProgress)
            FProgress->FileDone();
    }
    bool ScanStopped() override { return FStop; }
    void ProcessEvents() override {
        if (FStop && !FStopped && FRun) {
            FStopped = true;
            FRun->Stop();
        }
    }
    void Attach(TRestoreRun* run) { FRun = run; }

private:
    const TRestoreJobSpec& FJob;
    TEngineLog& FLog;
    const std::atomic<bool>& FStop;
    TRunProgress* FProgress;
    TRestoreRun* FRun = nullptr;
    bool FPasswordGiven = false;
    bool FStopped = false;
};

TOverwriteMode OverwriteMode(int value) {
    return value == 1 ? omOlder : value == 2 ? omNever : omAlways;
}

// Restores the backup folder, or the archive(s) the job names.
void RunJob(TRestoreRun& run, const TRestoreJobSpec& job, const std::string& target) {
    if (job.ZipArchive == 0) {
        run.RunWholeDirectory(job.Source, target);
        return;
    }
    TFileTransferList list;
    bool scanned = job.ZipArchive == 1 ? run.ScanZipArchive(job.Source, list)
                                       : run.ScanZipArchivesPerFolder(job.Source, list);
    if (scanned)
        run.RunZipArchive(list, target);
}

bool SourceExists(const TRestoreJobSpec& job) {
    switch (job.ZipArchive) {
    case 0:
        return DirectoryExists(job.Source);
    case 1:
        return FileExists(job.Source);
    default:
        return DirectoryExists(ExtractFileDir(job.Source));
    }
}

// The folder whose files the run reads; empty for one archive.
std::string SourceFolder(const TRestoreJobSpec& job) {
    return job.ZipArchive == 0   ? job.Source
           : job.ZipArchive == 2 ? ExtractFileDir(job.Source)
                                 : std::string();
}

// Why the job's folders do not fit together; empty when they do.
std::string CheckFolders(const TRestoreJobSpec& job) {
    std::string source = SourceFolder(job);
    if (source.empty())
        return {};
    if (FolderLiesInside(job.DestDir, source))
        return SafeFormat(_("The destination directory lies inside the source directory: %s"),
                          {job.DestDir});
    if (job.ClearDest && FolderLiesInside(source, job.DestDir))
        return SafeFormat(
            _("The source directory lies inside the destination directory to be cleared: %s"),
            {source});
    return {};
}

struct TEncryptedCopy {
    std::string Path;
    TPasswordFit Fit;
};

// The first encrypted copy below a backup folder, depth first, and whether the password
// opens it; none when the backup holds no encrypted copy.
std::optional<TEncryptedCopy> FirstEncryptedCopy(const std::string& folder,
                                                 const std::string& password) {
    std::vector<TFolderEntry> entries;
    ListFolder(folder, entries);
    for (const TFolderEntry& e : entries) {
        std::string path = AddPath(folder, e.Name);
        TPasswordFit fit =
            e.IsDir || e.IsLink ? TPasswordFit::NotEncrypted : CheckCopyPassword(path, password);
        if (fit != TPasswordFit::NotEncrypted)
            return TEncryptedCopy{path, fit};
    }
    for (const TFolderEntry& e : entries)
        if (e.IsDir && !e.IsLink)
            if (auto found = FirstEncryptedCopy(AddPath(folder, e.Name), password))
                return found;
    return std::nullopt;
}

// Checks the job's password against the first encrypted copy of a backup folder before
// anything is restored; the reason for refusing the run, or empty.
std::string CheckPassword(const TRestoreJobSpec& job) {
    if (job.ZipArchive != 0)
        return {};
    std::optional<TEncryptedCopy> copy = FirstEncryptedCopy(job.Source, job.Password);
    if (!copy)
        return {};
    if (job.Password.empty())
        return SafeFormat(_("No password given to restore the encrypted file: %s"), {copy->Path});
    if (copy->Fit == TPasswordFit::Wrong)
        return SafeFormat(_("The password does not fit the encrypted file: %s"), {copy->Path});
    return {};
}

std::string Replaced(std::string line, const std::string& from, const std::string& to) {
    for (size_t pos = line.find(from); pos != std::string::npos;
         pos = line.find(from, pos + to.size()))
        line.replace(pos, from.size(), to);
    return line;
}

// Runs the restore into the staging folder; true when it ended without errors.
bool RestoreStaged(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop,
                   const TStagedTarget& stage, TRunProgress* progress) {
    TEnginePrompts prompts(job, log, stop, progress);
    if (progress)
        progress->SetPhase(TRunPhase::Restoring);
    TRestoreRun run(prompts, "Tresorix", _("Restore"));
    prompts.Attach(&run);
    run.Options.Overwrite.Mode = OverwriteMode(job.Overwrite);
    run.Options.Overwrite.DeltaTime = job.Timespan;
    run.Options.Overwrite.DstIgnore = job.IgnoreDst;
    run.Options.UnpackGz = job.UnCompress == 1;
    run.Options.UnpackZip = job.UnCompress == 3;
    run.Options.EmptyDirs = job.EmptyDirs;
    run.Options.CompareTarget = job.ClearDest ? std::string() : job.DestDir;
    int errorsBefore = log.ErrorCount();
    RunJob(run, job, stage.Path());
    // The log names the destination, not the staging folder inside it.
    for (const auto& line : run.LogList())
        log.Detail(Replaced(line, stage.Path(), job.DestDir));
    for (const auto& line : run.ErrorList())
        log.Error(Replaced(line, stage.Path(), job.DestDir));
    return !stop && run.ErrorCount() == 0 && log.ErrorCount() == errorsBefore;
}

int CommitStaged(const TRestoreJobSpec& job, TEngineLog& log, TStagedTarget& stage) {
    if (job.ClearDest && !stage.HoldsEntries()) {
        log.Error(SafeFormat(_("No files restored - \"%s\" was not cleared"), {job.DestDir}));
        return 4;
    }
    std::vector<std::string> failed = stage.Commit(job.ClearDest);
    for (const std::string& path : failed)
        log.Error(SafeFormat(_("Could not put the restored file in place: %s"), {path}));
    return failed.empty() ? 0 : 4;
}

} // namespace

int RunRestore(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop,
               TRunProgress* progress) {
    if (!SourceExists(job)) {
        log.Error(SafeFormat(_("Source directory not found: %s"), {job.Source}));
        return 3;
    }
    if (std::string why = CheckFolders(job); !why.empty()) {
        log.Error(why);
        return 6;
    }
    if (std::string why = CheckPassword(job); !why.empty()) {
        log.Error(why);
        return 4;
    }
    if (ForceDirectories(job.DestDir) != 0) {
        log.Error(SafeFormat(_("Destination path not found: %s"), {job.DestDir}));
        return 2;
    }
    TStagedTarget stage(job.DestDir);
    if (stage.Error() != 0) {
        log.Error(SafeFormat(_("Error writing to \"%s\""), {job.DestDir}) + ": " +
                  SystemErrorText(stage.Error()));
        return 4;
    }
    bool complete = RestoreStaged(job, log, stop, stage, progress);
    if (stop)
        return 5;
    if (complete)
        return CommitStaged(job, log, stage);
    if (job.ClearDest) {
        log.Info(SafeFormat(_("The restore was not completed - \"%s\" was left as it was"),
                            {job.DestDir}));
        return 4;
    }
    // Nothing is cleared: what could be read is put in place, and the files that could not
    // be restored keep what the destination held.
    CommitStaged(job, log, stage);
    return 4;
}

} // namespace tx
