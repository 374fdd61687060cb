#include "engine/Engine.h"

#include "engine/BackupRun.h"
#include "engine/CleanRun.h"
#include "engine/EngineLog.h"
#include "engine/EngineOptions.h"
#include "engine/EngineSettings.h"
#include "engine/JobLock.h"
#include "engine/JobSpec.h"
#include "engine/MailReport.h"
#include "engine/PasswordPrompt.h"
#include "engine/RestoreRun.h"
#include "engine/RunProgress.h"
#include "engine/VerifyRun.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "foundation/PlaceHolders.h"
#include "platform/CommandLine.h"
#include "platform/KnownFolders.h"
#include "platform/PowerActions.h"
#include "platform/Process.h"
#include "platform/Translation.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// What a backup job's run does: a verification job (".vfj") and a cleanup job (".cuj")
// hold the keys of a backup job.
enum class TJobRun { Backup, Verify, Clean };

TJobRun JobRunOf(const TEngineOptions& options, const std::string& jobFile) {
    if (options.Verify || HasExtension(jobFile, "vfj"))
        return TJobRun::Verify;
    if (options.Clean || HasExtension(jobFile, "cuj"))
        return TJobRun::Clean;
    return TJobRun::Backup;
}

void ConsoleMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// speed:slow runs the engine at the lowest priority for the processor and, within the
// normal class, for the disks; speed:fast at the normal priority of both.
void ApplySpeed(TSpeed speed) {
    if (speed == TSpeed::Normal)
        return;
    constexpr int kIoClassShift = 13, kBestEffort = 2, kIoWhoProcess = 1;
    int level = speed == TSpeed::Slow ? 7 : 4;
    if (speed == TSpeed::Slow && setpriority(PRIO_PROCESS, 0, 19) != 0)
        std::perror("setpriority");
    if (syscall(SYS_ioprio_set, kIoWhoProcess, 0, (kBestEffort << kIoClassShift) | level) != 0)
        std::perror("ioprio_set");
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
// (an absolute folder) or names a folder inside it (a relative one). A backup makes it,
// the other runs need it to be there.
bool ResolveDestinations(const TBackupJobSpec& job, const TEngineOptions& options, bool make,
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
    return !destRoot.empty() && destRoot[0] == '/' &&
           (make ? ForceDirectories(runRoot) == 0 : DirectoryExists(runRoot));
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

// A status window follows the run through the progress record, errors included.
void WatchRun(TRunProgress* progress, const std::string& jobFile, TEngineLog& log) {
    if (!progress)
        return;
    progress->Begin(jobFile, log.IsOpen() ? log.Path() : std::string());
    log.SetProgress(progress);
}

void LogCaller(const TEngineOptions& options, TEngineLog& log) {
    if (!options.StartApp.empty())
        log.Info(SafeFormat(_("Started by: %s"), {options.StartApp}));
}

std::string SectionName(TJobRun kind) {
    return kind == TJobRun::Verify  ? _("Verification")
           : kind == TJobRun::Clean ? _("Cleanup")
                                    : _("Backup");
}

// A backup job's run once its log is open.
int RunBackupJob(const TEngineOptions& options, const std::string& jobFile, TBackupJobSpec& job,
                 std::string invalid, TJobRun kind, TEngineLog& log, TRunProgress* progress) {
    LogCaller(options, log);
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
    if (!ResolveDestinations(job, options, kind == TJobRun::Backup, run.DestRoot, run.RunRoot)) {
        log.Error(SafeFormat(_("Destination path not found: %s"), {job.Destination}));
        return exDestination;
    }
    log.Info(SafeFormat(_("Destination: %s"), {run.RunRoot}));
    if (kind == TJobRun::Verify)
        return RunVerify(job, run.RunRoot, log, gStop);
    if (kind == TJobRun::Clean)
        return RunClean(job, run.DestRoot, run.RunRoot, log, gStop);
    int rc = RunBackup(run);
    if (rc != exAborted)
        CountRun(jobFile, job.BackupCount, log);
    return rc;
}

int BackupJob(const TEngineOptions& options, const TEngineSettings& settings,
              const std::string& jobFile, const TMemIniFile& ini, TRunProgress* progress) {
    TBackupJobSpec job;
    TJobRun kind = JobRunOf(options, jobFile);
    std::string invalid = ReadBackupJob(ini, job);
    std::string logPath = JobLogPath(job.LogName, jobFile, job.Destination, settings.LogDir);
    TEngineLog log(logPath, LogKind(options, job.LogFile), true);
    WatchRun(progress, jobFile, log);
    log.BeginSection(SectionName(kind), jobFile);
    std::time_t start = std::time(nullptr);
    int rc = RunBackupJob(options, jobFile, job, invalid, kind, log, progress);
    SendMailReport(ini, {jobFile, SectionName(kind), rc, start, std::time(nullptr)}, log);
    return rc;
}

int RestoreJob(const TEngineOptions& options, const TEngineSettings& settings,
               const std::string& jobFile, const TMemIniFile& ini, TRunProgress* progress) {
    TRestoreJobSpec job;
    std::string invalid = ReadRestoreJob(ini, job);
    std::string logPath = JobLogPath(job.LogName, jobFile, job.Source, settings.LogDir);
    TEngineLog log(logPath, LogKind(options, job.LogFile), true);
    WatchRun(progress, jobFile, log);
    log.BeginSection(_("Restore"), jobFile);
    LogCaller(options, log);
    if (!invalid.empty()) {
        log.Error(SafeFormat(_("Invalid task configuration: %s"), {invalid}));
        return exInvalidJob;
    }
    return RunRestore(job, log, gStop, progress);
}

int RunJob(const TEngineOptions& options, const TEngineSettings& settings,
           const std::string& jobFile, TRunProgress* progress) {
    auto ini = TUnicodeIniFile::CreateForRead(jobFile);
    bool restore = IsRestoreJob(options, jobFile);
    if (ini.LoadError().empty() && !ini.SectionExists(restore ? "Restore" : "Global")) {
        ConsoleMessage(SafeFormat(_("Invalid task configuration: \"%s\" is no %s task file"),
                                  {jobFile, restore ? _("restore") : _("backup")}));
        return exInvalidJob;
    }
    // A second engine on the same job would write into the same destination.
    TJobLock lock(jobFile);
    if (lock.Busy()) {
        ConsoleMessage(lock.Why());
        return exAborted;
    }
    if (!lock.Why().empty())
        ConsoleMessage(lock.Why());
    return restore ? RestoreJob(options, settings, jobFile, ini, progress)
                   : BackupJob(options, settings, jobFile, ini, progress);
}

int RunOneJob(const TEngineOptions& options, const TEngineSettings& settings,
              const std::string& name, TRunProgress* progress) {
    std::string jobFile = LocateJobFile(name, settings);
    if (jobFile.empty()) {
        ConsoleMessage(SafeFormat(_("Task not found: %s"), {name}));
        return exJobNotFound;
    }
    return RunJob(options, settings, jobFile, progress);
}

// The command of one job's run beside the others: its job file and every option but the
// end action, which follows the whole run.
std::string ChildCommand(const std::vector<std::string>& args, const std::string& job) {
    std::string command = QuoteArgument(ExecutableFolder() + "tresorix") + " " + QuoteArgument(job);
    for (const auto& arg : args) {
        TEngineOptions one = ParseEngineOptions({arg});
        if (one.JobFiles.empty() && one.EndAction == paNone && !one.Parallel)
            command.append(" ").append(QuoteArgument(arg));
    }
    return command;
}

// Runs every job as a program of its own, all at once; a stop reaches them all.
int RunSideBySide(const TEngineOptions& options, const std::vector<std::string>& args) {
    std::vector<pid_t> children;
    int worst = exOk;
    for (const auto& job : options.JobFiles) {
        pid_t pid = 0;
        if (int rc = StartProgram(ChildCommand(args, job), pid); rc != 0) {
            ConsoleMessage(SafeFormat(_("Error on starting Tresorix: %s"), {SystemErrorText(rc)}));
            worst = std::max<int>(worst, exAborted);
        } else {
            children.push_back(pid);
        }
    }
    bool forwarded = false;
    for (pid_t pid : children) {
        int exitCode = exAborted;
        WaitForProgram(
            pid,
            [&] {
                if (gStop && !forwarded)
                    for (pid_t child : children)
                        kill(child, SIGTERM);
                forwarded = forwarded || gStop;
            },
            exitCode);
        worst = std::max(worst, exitCode);
    }
    return worst;
}

// One job after the other, or side by side with "parallel"; the worst exit code.
int RunJobs(const TEngineOptions& options, const TEngineSettings& settings,
            const std::vector<std::string>& args, TRunProgress* progress) {
    if (options.Parallel && options.JobFiles.size() > 1)
        return RunSideBySide(options, args);
    int worst = exOk;
    for (const auto& job : options.JobFiles) {
        if (gStop)
            break;
        worst = std::max(worst, RunOneJob(options, settings, job, progress));
    }
    return worst;
}

// Help, version and options the engine does not know: the exit code, or -1 to run.
int AnswerCommandLine(const TEngineOptions& options) {
    if (options.Help) {
        std::fputs(EngineUsage().c_str(), stdout);
        return exOk;
    }
    if (options.Version) {
        std::printf("tresorix %s\n", GetFileVersionInfo().Version.c_str());
        return exOk;
    }
    for (const auto& option : options.Unknown)
        ConsoleMessage(SafeFormat(_("Unknown option: %s (see tresorix --help)"), {option}));
    if (!options.Unknown.empty())
        return exInvalidJob;
    if (options.JobFiles.empty()) {
        ConsoleMessage(_("No task file given (see tresorix --help)"));
        return exJobNotFound;
    }
    return -1;
}

} // namespace

void StopEngine() {
    gStop = true;
}

bool EngineStopped() {
    return gStop;
}

int RunEngine(const std::vector<std::string>& args, TRunProgress* progress) {
    TEngineOptions options = ParseEngineOptions(args);
    if (int rc = AnswerCommandLine(options); rc >= 0)
        return rc;
    TEngineSettings settings = LoadEngineSettings(options.IniFile);
    if (options.Edit) {
        std::string jobFile = LocateJobFile(options.JobFile, settings);
        return EditJob(jobFile.empty() ? NewJobPath(options.JobFile, settings) : jobFile);
    }
    gStop = false; // a window may run the engine again after a stop
    CatchStopSignals();
    ApplySpeed(options.Speed);
    int rc = RunJobs(options, settings, args, progress);
    if (options.EndAction != paNone && !EndActionSuppressed(options.ErrorActions, rc) &&
        RunPowerAction(options.EndAction) != 0)
        ConsoleMessage(_("Error on shutting down or logging off!"));
    return rc;
}

} // namespace tx
