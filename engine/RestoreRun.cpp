#include "engine/RestoreRun.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/RestorePrompts.h"
#include "restore/run/RestoreRun.h"

#include <thread>

namespace tx {

namespace {

// Answers the run's questions without a person: the job's password once (a second request
// means it was wrong, and the file is skipped), yes to every question, messages to the log.
class TEnginePrompts : public RestorePrompts {
public:
    TEnginePrompts(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop)
        : FJob(job), FLog(log), FStop(stop) {}

    TPasswordAnswer AskPassword(const std::string&, const std::string& prompt, bool withSkip,
                                std::string& password) override {
        if (FPasswordGiven || FJob.Password.empty()) {
            FLog.Error(prompt);
            return withSkip ? paSkip : paCancel;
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
    TRestoreRun* FRun = nullptr;
    bool FPasswordGiven = false;
    bool FStopped = false;
};

TOverwriteMode OverwriteMode(int value) {
    return value == 1 ? omOlder : value == 2 ? omNever : omAlways;
}

// Restores the backup folder, or the archive(s) the job names.
void RunJob(TRestoreRun& run, const TRestoreJobSpec& job) {
    if (job.ZipArchive == 0) {
        run.RunWholeDirectory(job.Source, job.DestDir);
        return;
    }
    TFileTransferList list;
    bool scanned = job.ZipArchive == 1 ? run.ScanZipArchive(job.Source, list)
                                       : run.ScanZipArchivesPerFolder(job.Source, list);
    if (scanned)
        run.RunZipArchive(list, job.DestDir);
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

} // namespace

int RunRestore(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop) {
    if (!SourceExists(job)) {
        log.Error(SafeFormat(_("Source directory not found: %s"), {job.Source}));
        return 3;
    }
    if (ForceDirectories(job.DestDir) != 0) {
        log.Error(SafeFormat(_("Destination path not found: %s"), {job.DestDir}));
        return 2;
    }
    if (job.ClearDest && !DeleteDirectoryTree(job.DestDir, false))
        log.Error(SafeFormat(_("Could not clear \"%s\""), {job.DestDir}));
    TEnginePrompts prompts(job, log, stop);
    TRestoreRun run(prompts, "Tresorix", _("Restore"));
    prompts.Attach(&run);
    run.Options.Overwrite.Mode = OverwriteMode(job.Overwrite);
    run.Options.Overwrite.DeltaTime = job.Timespan;
    run.Options.Overwrite.DstIgnore = job.IgnoreDst;
    run.Options.UnpackGz = job.UnCompress == 1;
    run.Options.UnpackZip = job.UnCompress == 3;
    run.Options.EmptyDirs = job.EmptyDirs;
    RunJob(run, job);
    for (const auto& line : run.LogList())
        log.Detail(line);
    for (const auto& line : run.ErrorList())
        log.Error(line);
    if (stop)
        return 5;
    return run.ErrorCount() > 0 || log.ErrorCount() > 0 ? 4 : 0;
}

} // namespace tx
