#include "engine/Engine.h"

#include "engine/BackupRun.h"
#include "engine/EngineLog.h"
#include "engine/EngineOptions.h"
#include "engine/EngineSettings.h"
#include "engine/JobSpec.h"
#include "engine/PasswordPrompt.h"
#include "engine/RestoreRun.h"
#include "engine/RunProgress.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/IniFileUtils.h"
#include "foundation/PlaceHolders.h"
#include "platform/CommandLine.h"
#include "platform/KnownFolders.h"
#include "platform/PowerActions.h"
#include "platform/Process.h"
#include "platform/Translation.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tx {

namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}

void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

bool IsRestoreJob(const TEngineOptions& options, const std::string& jobFile) {
    return options.Restore || HasExtension(jobFile, "rsj");
}

// The program that edits a job: the job editor beside the engine, or in a build without
// windows the user's text editor.
std::string JobEditor() {
    std::string editor = ExecutableFolder() + "tresorix-edit";
    if (FileExists(editor))
        return QuoteArgument(editor);
    const char* text = std::getenv("VISUAL");
    if (!text || !*text)
        text = std::getenv("EDITOR");
    return text && *text ? text : "xdg-open";
}

// Opens the job in its editor and waits for it; the editor's exit code.
int EditJob(const std::string& jobFile) {
    pid_t pid = 0;
    int exitCode = 0;
    if (StartProgram(JobEditor() + " " + QuoteArgument(jobFile), pid) != 0 ||
        WaitForProgram(pid, {}, exitCode) != 0)
        return exInvalidJob;
    return exitCode;
}

// Where a job that does not exist yet is made: a bare name lies in the job folder.
std::string NewJobPath(const std::string& name, const TEngineSettings& settings) {
    return name[0] == '/' ? name : AddPath(settings.JobDir, name);
}

int LogKind(const TEngineOptions& options, int jobKind) {
    return options.LogMode >= 0 ? options.LogMode : jobKind;
}

// The destination of the run: the job's, resolved and expanded; "backupdir" replaces it
// (an absolute folder) or names a folder inside it (a relative one).
bool ResolveDestinations(const TBackupJobSpec& job, const TEngineOptions& options,
                         std::string& destRoot, std::string& runRoot) {
    std::string dest = job.Destination;
    std::string label;
    if (ResolveVolume(dest, label, {}) == vrUnavailable)
        return false;
    std::string volume = job.Sources.empty() ? std::string() : job.Sources.front().Volume;
    destRoot = ExcludeTrailingPathDelimiter(ExpandDestination(dest, volume, job.BackupCount));
    runRoot = destRoot;
    if (!options.BackupDir.empty()) {
        std::string backupDir = ExpandDestination(options.BackupDir, volume, job.BackupCount);
        runRoot = backupDir[0] == '/' ? backupDir : AddPath(destRoot, backupDir);
        runRoot = ExcludeTrailingPathDelimiter(runRoot);
    }
    return !destRoot.empty() && destRoot[0] == '/' && ForceDirectories(runRoot) == 0;
}

void CountRun(const std::string& jobFile, int backupCount, TEngineLog& log) {
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(jobFile);
        ini.WriteInteger("Global", "BackupCount", backupCount + 1);
        ini.UpdateFile();
    } catch (const EWriteError& e) {
        log.Error(e.what());
    }
}

// An encrypted backup needs a password to use: the job's fixed one, else one asked for
// when a person runs the engine. Empty, or why there is none (the run must not start:
// it would write the files unencrypted or encrypted with an empty password).
std::string ProvidePassword(const TEngineOptions& options, TBackupJobSpec& job) {
    if (job.Encrypt == 0 || (job.FixPassword && !job.Password.empty()))
        return {};
    if (options.Force || !CanAskForPassword())
        return job.FixPassword ? _("encryption is on but the fixed password is empty")
                               : _("encryption is on without a fixed password, and an "
                                   "unattended run cannot ask for one");
    std::string why;
    auto password = AskForNewPassword(why);
    if (!password)
        return why;
    job.Password = *password;
    return {};
}

int BackupJob(const TEngineOptions& options, const TEngineSettings& settings,
              const std::string& jobFile, const TMemIniFile& ini, TRunProgress* progress) {
    TBackupJobSpec job;
    std::string invalid = ReadBackupJob(ini, job);
    std::string logPath = JobLogPath(job.LogName, jobFile, job.Destination, settings.LogDir);
    TEngineLog log(logPath, LogKind(options, job.LogFile), true);
    if (progress)
        progress->Begin(jobFile, log.IsOpen() ? log.Path() : std::string());
    log.BeginSection(_("Backup"), jobFile);
    if (invalid.empty())
        invalid = ProvidePassword(options, job);
    if (gStop) { // stopped while the password was asked for
        log.Error(_("The backup was aborted by the user"));
        return exAborted;
    }
    if (!invalid.empty()) {
        log.Error(SafeFormat(_("Invalid task configuration: %s"), {invalid}));
        return exInvalidJob;
    }
    TBackupRun run{job, options.Mode, options.Slow, {}, {}, log, gStop, progress};
    if (!ResolveDestinations(job, options, run.DestRoot, run.RunRoot)) {
        log.Error(SafeFormat(_("Destination path not found: %s"), {job.Destination}));
        return exDestination;
    }
    log.Info(SafeFormat(_("Destination: %s"), {run.RunRoot}));
    int rc = RunBackup(run);
    if (rc != exAborted)
        CountRun(jobFile, job.BackupCount, log);
    return rc;
}

int RestoreJob(const TEngineOptions& options, const TEngineSettings& settings,
               const std::string& jobFile, const TMemIniFile& ini, TRunProgress* progress) {
    TRestoreJobSpec job;
    std::string invalid = ReadRestoreJob(ini, job);
    std::string logPath = JobLogPath(job.LogName, jobFile, job.Source, settings.LogDir);
    TEngineLog log(logPath, LogKind(options, job.LogFile), true);
    if (progress)
        progress->Begin(jobFile, log.IsOpen() ? log.Path() : std::string());
    log.BeginSection(_("Restore"), jobFile);
    if (!invalid.empty()) {
        log.Error(SafeFormat(_("Invalid task configuration: %s"), {invalid}));
        return exInvalidJob;
    }
    return RunRestore(job, log, gStop);
}

int RunJob(const TEngineOptions& options, const TEngineSettings& settings,
           const std::string& jobFile, TRunProgress* progress) {
    auto ini = TUnicodeIniFile::CreateForRead(jobFile);
    if (options.Clean || options.Verify) {
        std::fprintf(stderr, "%s\n", _("Cleanup and verification runs are not supported").c_str());
        return exInvalidJob;
    }
    return IsRestoreJob(options, jobFile) ? RestoreJob(options, settings, jobFile, ini, progress)
                                          : BackupJob(options, settings, jobFile, ini, progress);
}

} // namespace

void StopEngine() {
    gStop = true;
}

int RunEngine(const std::vector<std::string>& args, TRunProgress* progress) {
    TEngineOptions options = ParseEngineOptions(args);
    TEngineSettings settings = LoadEngineSettings(options.IniFile);
    std::string jobFile = LocateJobFile(options.JobFile, settings);
    if (options.Edit && !options.JobFile.empty())
        return EditJob(jobFile.empty() ? NewJobPath(options.JobFile, settings) : jobFile);
    if (jobFile.empty()) {
        std::fprintf(stderr, "%s\n",
                     SafeFormat(_("Task not found: %s"), {options.JobFile}).c_str());
        return exJobNotFound;
    }
    gStop = false; // a window may run the engine again after a stop
    CatchStopSignals();
    if (options.Slow && nice(10) == -1)
        std::perror("nice");
    int rc = RunJob(options, settings, jobFile, progress);
    if (options.EndAction != paNone && RunPowerAction(options.EndAction) != 0)
        std::fprintf(stderr, "%s\n", _("Error on shutting down or logging off!").c_str());
    return rc;
}

} // namespace tx
