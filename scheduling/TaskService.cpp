/*
 * Provides the task service on top of a file store and one of two backends. Connect picks systemd
 * user timers or the user's crontab; calls that install (Register, Delete, SetEnabled) fail with
 * kSchedServiceNotRunning until a backend is chosen. Register writes the definition XML first,
 * then installs unit files or a crontab line, and puts the old XML back if installing fails.
 * Delete and SetEnabled reuse that path with Enabled changed, and Run and Stop go through systemd
 * units or the wrapper process. Each failure returns an HResult and leaves its text in FDetail
 * through Fail.
 */
#include "scheduling/TaskService.h"

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"
#include "scheduling/CrontabLines.h"
#include "scheduling/SchedCommandRunner.h"
#include "scheduling/SystemdUnits.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskSchedule.h"
#include "scheduling/TaskStore.h"
#include "scheduling/TaskXml.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tx {

namespace {

// Takes only an absolute path from the variable; an empty value or a relative one such as "data"
// gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : fallback;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The unit file is missing or was written by the suite.
bool IsOurUnit(const std::string& path) {
    const auto text = ReadFile(path);
    // A file that cannot be read counts as ours, so installing may create it; a file that exists
    // must begin with kUnitMarker.
    return !text || text->rfind(kUnitMarker, 0) == 0;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// A crontab command's failure as a code: refused use, a lock held by another edit, or
// any other failure.
HResult CrontabFailure(const TSchedCommandResult& result) {
    // StartError is the errno from starting the command, so a crontab program that cannot be run
    // is reported by that code and not by its text.
    if (result.StartError != 0)
        return HResultFromErrno(result.StartError);
    // Matching uses lowercased stderr and checks "not allowed" first, so a message containing both
    // phrases counts as refused.
    const std::string errors = LowerCaseUtf8(result.Errors);
    if (errors.find("not allowed") != std::string::npos)
        return kSchedAccessDenied;
    if (errors.find("lock") != std::string::npos)
        return kSchedLockViolation;
    return kSchedCommandFailed;
}

// Reads the user's crontab; a user without one has an empty crontab.
HResult ReadCrontab(std::string& text, std::string& detail) {
    const TSchedCommandResult result = RunSchedCommand({{"crontab", "-l"}, {}});
    if (result.Ok()) {
        text = result.Output;
        return kSchedOk;
    }
    // A user without a crontab makes "crontab -l" fail; that message, matched as written without
    // lowercasing, reads as an empty crontab.
    if (result.StartError == 0 && result.Errors.find("no crontab") != std::string::npos) {
        text.clear();
        return kSchedOk;
    }
    detail = Trimmed(result.Errors);
    return CrontabFailure(result);
}

HResult WriteCrontab(const std::string& text, std::string& detail) {
    // Sends the whole new table to "crontab -" on standard input, which replaces the user's
    // crontab in one step.
    const TSchedCommandResult result = RunSchedCommand({{"crontab", "-"}, text});
    if (result.Ok())
        return kSchedOk;
    detail = Trimmed(result.Errors);
    return CrontabFailure(result);
}

// Starts a program in a session of its own that outlives the caller ("setsid -f" forks
// and ends at once), its standard handles on /dev/null; the errno of a failure.
int StartDetached(const std::vector<std::string>& arguments) {
    // The argv entries point into 'arguments', so those strings must live until the spawn call
    // returns.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, all three standard handles open /dev/null: input read-only, output and error
    // write-only.
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    pid_t pid = 0;
    int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits only for setsid itself, which returns after forking; an EINTR interruption retries the
    // wait.
    while (error == 0 && ::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            error = errno;
    // A nonzero exit or a signal death of setsid is reported as ECHILD.
    if (error == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        error = ECHILD;
    return error;
}

// A timer is wanted only for an enabled task that has a trigger starting after now or an enabled
// boot or logon trigger; otherwise Install removes the units.
bool NeedsTimer(const TTaskDefinition& d) {
    if (!d.Settings.Enabled)
        return false;
    for (const auto& trigger : d.Triggers)
        if (HasFutureStart(*trigger))
            return true;
    return HasStartupTrigger(d);
}

} // namespace

std::string TaskStoreDir(const TTaskServiceConfig& config) {
    if (!config.StoreDir.empty())
        return config.StoreDir;
    return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share") + "/Tresorix6/Tasks";
}

std::string TaskUnitDir(const TTaskServiceConfig& config) {
    if (!config.UnitDir.empty())
        return config.UnitDir;
    return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config") + "/systemd/user";
}

std::string TaskWrapperPath(const TTaskServiceConfig& config) {
    if (!config.Wrapper.empty())
        return config.Wrapper;
    const std::string beside = ExecutableFolder() + "tresorix-task";
    // X_OK requires the file to be executable, not only present.
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // The loop runs up to start == size, so a trailing ':' yields an empty last entry; the end >
    // start test skips empty entries instead of treating them as the current folder.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/tresorix-task";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    // With no executable candidate found, the path beside the program is returned anyway.
    return beside;
}

TTaskService::TTaskService(TTaskServiceConfig config) : FConfig(std::move(config)) {}

// Is const so read-only queries can record their failure text in the mutable FDetail.
HResult TTaskService::Fail(HResult code, const std::string& detail) const {
    FDetail = detail;
    return code;
}

HResult TTaskService::Connect() {
    // Resets the backend first so that a failed Connect leaves none chosen.
    FBackend = sbNone;
    const TSchedCommandResult systemd =
        RunSchedCommand({{"systemctl", "--user", "is-system-running"}, {}});
    const std::string state = Trimmed(systemd.Output);
    // Only the printed state is checked, not the exit status, so any state except offline or
    // unknown (degraded included) selects systemd.
    if (systemd.StartError == 0 && !state.empty() && state != "offline" && state != "unknown") {
        FBackend = sbSystemd;
        return kSchedOk;
    }
    std::string crontab;
    // ReadCrontab writes crontab's error into FDetail, but the failure below replaces it with
    // systemctl's error text.
    if (ReadCrontab(crontab, FDetail) == kSchedOk) {
        FBackend = sbCrontab;
        return kSchedOk;
    }
    return Fail(kSchedServiceNotRunning, Trimmed(systemd.Errors));
}

std::string TTaskService::BackendName() const {
    switch (FBackend) {
    case sbSystemd:
        return _("systemd user timers");
    case sbCrontab:
        return _("crontab");
    default:
        return {};
    }
}

HResult TTaskService::TaskNames(std::vector<std::string>& names) const {
    return TTaskStore(TaskStoreDir(FConfig)).Names(names);
}

// Searches all stored names in a linear, case-insensitive pass; if listing fails, the list stays
// empty and the result is "".
std::string TTaskService::FindTask(const std::string& name) const {
    std::vector<std::string> names;
    TaskNames(names);
    for (const std::string& stored : names)
        if (SameText(stored, name))
            return stored;
    return {};
}

HResult TTaskService::ReadTaskXml(const std::string& name, std::string& xml) const {
    const std::string stored = FindTask(name);
    if (stored.empty())
        return Fail(kSchedFileNotFound, name);
    const TTaskStore store(TaskStoreDir(FConfig));
    const HResult rc = store.ReadXml(stored, xml);
    // Only negative codes are failures; any non-negative code passes through unchanged.
    return rc < 0 ? Fail(rc, store.DefinitionPath(stored)) : rc;
}

HResult TTaskService::ReadTask(const std::string& name, TTaskDefinition& definition) const {
    std::string xml;
    if (HResult rc = ReadTaskXml(name, xml); rc < 0)
        return rc;
    std::string detail;
    const HResult rc = XmlToDefinition(xml, definition, detail);
    // Prefixes the reader's message with the task name the caller gave.
    return rc < 0 ? Fail(rc, name + ": " + detail) : rc;
}

// Each call is "systemctl --user" plus the arguments; a start failure keeps only "systemctl" as
// the detail, and other failures keep stderr.
HResult TTaskService::Systemctl(const std::vector<std::string>& arguments) const {
    TSchedCommand command{{"systemctl", "--user"}, {}};
    command.Argv.insert(command.Argv.end(), arguments.begin(), arguments.end());
    const TSchedCommandResult result = RunSchedCommand(command);
    if (result.Ok())
        return kSchedOk;
    if (result.StartError != 0)
        return Fail(HResultFromErrno(result.StartError), "systemctl");
    return Fail(kSchedCommandFailed, Trimmed(result.Errors));
}

HResult TTaskService::InstallUnits(const std::string& name, const TTaskDefinition& d) {
    const std::string dir = TaskUnitDir(FConfig);
    const std::string timerPath = dir + "/" + TimerUnitName(name);
    const std::string servicePath = dir + "/" + ServiceUnitName(name);
    // Refuses to overwrite units that exist without the suite's marker, which leaves a user's own
    // units of the same name untouched.
    if (!IsOurUnit(timerPath) || !IsOurUnit(servicePath))
        return Fail(kSchedNotOurs, timerPath);
    // Reads the old contents before writing so the rollback can restore them; a file that was
    // absent reads as nullopt and is deleted again.
    const auto oldTimer = ReadFile(timerPath);
    const auto oldService = ReadFile(servicePath);
    const TUnitFiles files =
        MakeUnitFiles(name, d, TaskWrapperPath(FConfig), TaskStoreDir(FConfig));
    std::error_code ec;
    // Errors in creating the folder are ignored here; the write that follows reports them.
    std::filesystem::create_directories(dir, ec);
    // Writes the service before the timer, then runs daemon-reload, enable and restart in turn;
    // the restart makes a changed schedule take effect at once, and the first failure stops the
    // chain.
    int error = WriteFileReplacing(servicePath, files.Service);
    if (error == 0)
        error = WriteFileReplacing(timerPath, files.Timer);
    HResult rc = error != 0 ? Fail(HResultFromErrno(error), dir) : kSchedOk;
    if (rc == kSchedOk)
        rc = Systemctl({"daemon-reload"});
    if (rc == kSchedOk)
        rc = Systemctl({"enable", TimerUnitName(name)});
    if (rc == kSchedOk)
        rc = Systemctl({"restart", TimerUnitName(name)});
    if (rc == kSchedOk)
        return rc;
    // Back to the units as they were; the failure's text stays.
    const std::string detail = FDetail;
    for (const auto& [path, old] : {std::pair{timerPath, oldTimer}, {servicePath, oldService}}) {
        if (old)
            WriteFileReplacing(path, *old);
        else
            std::remove(path.c_str());
    }
    // The result of the rollback's reload is ignored; the first failure's code is returned.
    Systemctl({"daemon-reload"});
    return Fail(rc, detail);
}

HResult TTaskService::RemoveUnits(const std::string& name) {
    const std::string dir = TaskUnitDir(FConfig);
    const std::string timerPath = dir + "/" + TimerUnitName(name);
    const std::string servicePath = dir + "/" + ServiceUnitName(name);
    // When neither unit file exists there is nothing to remove and no systemctl call is made.
    if (!ReadFile(timerPath) && !ReadFile(servicePath))
        return kSchedOk;
    if (!IsOurUnit(timerPath) || !IsOurUnit(servicePath))
        return Fail(kSchedNotOurs, timerPath);
    // Stops and disables the timer before deleting its files; if that fails, the files stay.
    if (HResult rc = Systemctl({"disable", "--now", TimerUnitName(name)}); rc < 0)
        return rc;
    std::remove(timerPath.c_str());
    std::remove(servicePath.c_str());
    return Systemctl({"daemon-reload"});
}

HResult TTaskService::InstallCronLine(const std::string& name, const TTaskDefinition& d) {
    std::string crontab;
    if (HResult rc = ReadCrontab(crontab, FDetail); rc < 0)
        return rc;
    const std::string wrapper = TaskWrapperPath(FConfig);
    const std::string store = TaskStoreDir(FConfig);
    // A disabled task passes empty text in place of its tagged line.
    const std::string line = d.Settings.Enabled ? CrontabTaskLine(name, d, wrapper, store) : "";
    std::string edited = ReplaceTaggedLine(crontab, CrontabTag(name), line);
    // Keeps the shared reboot line while any task line remains or while this enabled task has a
    // startup trigger, and removes it otherwise.
    const bool wantReboot = HasTaskLines(edited) || (d.Settings.Enabled && HasStartupTrigger(d));
    edited = ReplaceTaggedLine(edited, CrontabRebootTag(),
                               wantReboot ? CrontabRebootLine(wrapper, store) : "");
    // An unchanged table is not written back, which saves a crontab call.
    if (edited == crontab)
        return kSchedOk;
    return WriteCrontab(edited, FDetail);
}

HResult TTaskService::Install(const std::string& name, const TTaskDefinition& d) {
    switch (FBackend) {
    case sbSystemd:
        // With systemd, a task that needs no timer (disabled, with no future start and no startup
        // trigger) has its units removed instead of rewritten.
        return NeedsTimer(d) ? InstallUnits(name, d) : RemoveUnits(name);
    case sbCrontab:
        return InstallCronLine(name, d);
    default:
        return Fail(kSchedServiceNotRunning, {});
    }
}

HResult TTaskService::Register(const std::string& name, const TTaskDefinition& definition,
                               std::string& storedName) {
    if (CheckTaskName(name) < 0)
        return Fail(kSchedInvalidName, name);
    const std::string existing = FindTask(name);
    // An existing task keeps its stored spelling: registering "backup" over "Backup" rewrites
    // "Backup".
    storedName = existing.empty() ? name : existing;
    const TTaskStore store(TaskStoreDir(FConfig));
    std::string oldXml;
    // Keeps the old XML only for rollback; if it cannot be read, a failed install removes the task
    // entirely.
    const bool hadOld = !existing.empty() && store.ReadXml(storedName, oldXml) == kSchedOk;
    if (HResult rc = store.WriteXml(storedName, DefinitionToXml(definition)); rc < 0)
        return Fail(rc, store.DefinitionPath(storedName));
    if (HResult rc = Install(storedName, definition); rc < 0) {
        if (hadOld)
            store.WriteXml(storedName, oldXml);
        else
            store.Remove(storedName);
        return rc;
    }
    TRunState state = store.ReadState(storedName);
    // Writes the state only when Accounted is unset (below 1.0), so an existing value survives
    // re-registration.
    if (state.Accounted < 1.0) {
        state.Accounted = NowDateTime();
        store.WriteState(storedName, state);
    }
    return kSchedOk;
}

HResult TTaskService::Delete(const std::string& name) {
    TTaskDefinition d;
    // Only a missing task stops the delete; any other read failure goes on with whatever 'd'
    // holds.
    if (HResult rc = ReadTask(name, d); rc == kSchedFileNotFound)
        return rc;
    const std::string stored = FindTask(name);
    // Installing a disabled copy removes the timer units or the crontab line before the stored
    // files go.
    d.Settings.Enabled = false;
    if (HResult rc = Install(stored, d); rc < 0)
        return rc;
    const HResult rc = TTaskStore(TaskStoreDir(FConfig)).Remove(stored);
    return rc < 0 ? Fail(rc, stored) : rc;
}

HResult TTaskService::SetEnabled(const std::string& name, bool enabled) {
    TTaskDefinition d;
    if (HResult rc = ReadTask(name, d); rc < 0)
        return rc;
    d.Settings.Enabled = enabled;
    std::string stored;
    // Goes through Register, so a toggle rewrites the XML and reinstalls, with rollback on
    // failure.
    return Register(name, d, stored);
}

HResult TTaskService::Run(const std::string& name) {
    TTaskDefinition d;
    if (HResult rc = ReadTask(name, d); rc < 0)
        return rc;
    const std::string stored = FindTask(name);
    if (!d.Settings.Enabled)
        return Fail(kSchedTaskDisabled, stored);
    const TTaskStore store(TaskStoreDir(FConfig));
    TRunState state = store.ReadState(stored);
    // Stores the request flag before anything is started; if the write fails, nothing starts.
    state.Requested = true;
    if (HResult rc = store.WriteState(stored, state); rc < 0)
        return Fail(rc, store.StatePath(stored));
    // Goes through systemd only when the task has units (NeedsTimer); otherwise setsid starts the
    // wrapper detached from this process.
    if (FBackend == sbSystemd && NeedsTimer(d))
        return Systemctl({"start", "--no-block", ServiceUnitName(stored)});
    const int error = StartDetached(
        {"setsid", "-f", TaskWrapperPath(FConfig), "--store", store.Dir(), "run", stored});
    return error == 0 ? kSchedOk : Fail(HResultFromErrno(error), TaskWrapperPath(FConfig));
}

HResult TTaskService::Stop(const std::string& name) {
    const std::string stored = FindTask(name);
    if (stored.empty())
        return Fail(kSchedFileNotFound, name);
    // The existence of the service unit file decides the route; without it, SIGTERM goes to the
    // recorded pid only if IsRunAlive reports the run alive.
    if (FBackend == sbSystemd && ReadFile(TaskUnitDir(FConfig) + "/" + ServiceUnitName(stored)))
        return Systemctl({"stop", ServiceUnitName(stored)});
    const TRunState state = TTaskStore(TaskStoreDir(FConfig)).ReadState(stored);
    if (IsRunAlive(state, stored) && ::kill(state.Pid, SIGTERM) != 0)
        return Fail(HResultFromErrno(errno), stored);
    return kSchedOk;
}

TTaskRunInfo TTaskService::RunInfo(const std::string& name) const {
    TTaskRunInfo info;
    TTaskDefinition d;
    // Returns the default info (tsUnknown, never run) when the task cannot be read.
    if (ReadTask(name, d) < 0)
        return info;
    const std::string stored = FindTask(name);
    const TRunState state = TTaskStore(TaskStoreDir(FConfig)).ReadState(stored);
    const bool running = IsRunAlive(state, stored);
    info.LastRunTime = state.LastRunTime;
    // A live run reports kSchedTaskRunning in place of the stored result.
    info.LastResult = running ? kSchedTaskRunning : state.LastResult;
    info.NumberOfMissedRuns = state.MissedRuns;
    info.Status = !d.Settings.Enabled ? tsDisabled : running ? tsRunning : tsReady;
    if (d.Settings.Enabled) {
        // Counts the next run from one second after now; when there is none, NextRunTime stays 0.
        const int64_t next = NextTaskStart(d, ToLocalSeconds(NowDateTime()) + 1);
        info.NextRunTime = next == kNoTime ? 0 : FromLocalSeconds(next);
    }
    return info;
}

namespace CoTaskScheduler_ {
// Builds the service with the default config, so every folder and the wrapper come from the
// environment.
std::shared_ptr<TTaskService> Create() {
    return std::make_shared<TTaskService>();
}
} // namespace CoTaskScheduler_

} // namespace tx
