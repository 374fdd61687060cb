/*
 * Does the wrapper's work on a task store: reads a task's stored definition and run state, decides
 * whether a start is due, runs the program of the first exec action, and keeps the start time,
 * missed-run count and result up to date. Each entry point opens the store itself. RunStoredTask
 * writes the state before the program starts and again after it ends, and it holds the task's lock
 * file for the whole run. IsTaskDue and CatchUpTasks judge due and missed starts through
 * MissedSince, measured from the state's last accounting time.
 */
#include "scheduling/TaskRun.h"

#include "formats/SafeFormat.h"
#include "platform/CommandLine.h"
#include "platform/FileLock.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskSchedule.h"
#include "scheduling/TaskService.h"
#include "scheduling/TaskStore.h"
#include "scheduling/TaskXml.h"
#include "scheduling/WinTaskDefinition.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tx {

namespace {

// The program the wrapper waits for; a SIGTERM to the wrapper is passed on to it.
volatile sig_atomic_t GChild = 0;

void PassOnTerm(int) {
    // The handler only reads the pid and calls kill, both of which may be used inside a signal
    // handler.
    if (GChild > 0)
        ::kill(GChild, SIGTERM);
}

bool ReadDefinition(const TTaskStore& store, const std::string& name, TTaskDefinition& d) {
    std::string xml, detail;
    // Fails when the store has no XML for the name or the XML does not parse; the parser's detail
    // text is dropped.
    return store.ReadXml(name, xml) == kSchedOk && XmlToDefinition(xml, d, detail) == kSchedOk;
}

int64_t NowSeconds() {
    return ToLocalSeconds(NowDateTime());
}

int64_t OnTimeWindow(const TTaskDefinition& d) {
    int64_t randomDelay = 0;
    for (const auto& trigger : d.Triggers)
        randomDelay = std::max(randomDelay, IsoDurationToSeconds(trigger->RandomDelay));
    // Random delays of "PT5M" and none give a window of 120 + 300 = 420 seconds.
    return kOnTimeSeconds + randomDelay;
}

// Scheduled starts since the last accounting that this run does not serve on time.
int MissedSince(const TTaskDefinition& d, const TRunState& state, int64_t now) {
    // An Accounted below 1.0 means nothing has been accounted yet, so no start counts as missed
    // before that.
    if (state.Accounted < 1.0)
        return 0;
    const int64_t accounted = ToLocalSeconds(state.Accounted);
    const int passed = CountTaskStarts(d, accounted, now);
    const int64_t onTimeFrom = std::max(accounted, now - OnTimeWindow(d));
    const bool onTime = LatestTaskStart(d, onTimeFrom, now) != kNoTime;
    // The start this run serves is not missed: with three starts since the accounting and one of
    // them in the window, 2 are missed. onTimeFrom is clipped at the accounting, the same lower
    // bound that passed uses.
    return passed - (onTime ? 1 : 0);
}

// As systemd's ConditionACPower=true: a mains supply is online, or there is none to ask.
bool OnAcPower() {
    std::error_code ec;
    bool anyMains = false;
    // Through the error_code, a missing or unreadable folder gives no entries, so a system with no
    // power supply information counts as on mains.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/power_supply", ec)) {
        std::ifstream type(entry.path() / "type");
        std::string kind;
        if (!(type >> kind) || kind != "Mains")
            continue;
        anyMains = true;
        std::ifstream online(entry.path() / "online");
        int value = 0;
        if (online >> value && value == 1)
            return true;
    }
    return !anyMains;
}

bool HasNetwork() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    // The loop stops at the first interface that has an address, is up and running, and is not
    // loopback.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
             !(a->ifa_flags & IFF_LOOPBACK);
    ::freeifaddrs(list);
    return up;
}

// Waits up to half a minute for a network connection.
bool WaitForNetwork() {
    for (int i = 0; i < 30; ++i) {
        if (HasNetwork())
            return true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Thirty checks one second apart plus a last one, so a wait that fails takes about 30 seconds.
    return HasNetwork();
}

// Starts the program of a command line in the folder, its input from /dev/null; the
// errno of a failure.
int SpawnIn(const std::string& commandLine, const std::string& folder, pid_t& pid) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // An empty command line or program name gives ENOENT without trying to start anything.
    if (arguments.empty() || arguments[0].empty())
        return ENOENT;
    std::vector<char*> argv;
    // argv points into the strings of arguments, which stay alive until posix_spawnp has returned.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawnp searches PATH for a program name without a slash. The file actions replace
    // descriptor 0 and change the folder in the child only, leaving the wrapper's own as they are.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

int RunProgram(TWinTask& task, int32_t& result) {
    const int index = task.IndexOfNextExecAction(0);
    if (index < 0) {
        result = kSchedInvalidValue;
        return 255;
    }
    TWinTaskAction& action = task.Actions(index);
    const std::string folder = DequotePath(action.WorkingDirectory());
    // The application path is quoted so SplitCommandLine keeps a path with spaces as one word; the
    // argument text is appended as it stands and split by the same rules.
    const std::string commandLine =
        QuoteArgument(action.ApplicationPath()) + " " + action.Arguments();
    pid_t pid = 0;
    // Without a working folder the program starts in the home folder.
    if (const int error = SpawnIn(commandLine, folder.empty() ? HomeFolder() : folder, pid)) {
        result = HResultFromErrno(error);
        return 255;
    }
    // GChild is set before the handler is installed, so any SIGTERM from then on reaches the
    // program; the previous handler is put back after the wait.
    GChild = pid;
    struct sigaction passOn {};
    passOn.sa_handler = PassOnTerm;
    struct sigaction old {};
    ::sigaction(SIGTERM, &passOn, &old);
    int exitCode = 0;
    const int error = WaitForProgram(
        pid, [] {}, exitCode);
    ::sigaction(SIGTERM, &old, nullptr);
    GChild = 0;
    // result holds an errno-based code when the wait failed and the exit code otherwise; the
    // return value is 255 for a failed wait.
    result = error != 0 ? HResultFromErrno(error) : exitCode;
    return error != 0 ? 255 : exitCode;
}

} // namespace

int RunStoredTask(const std::string& storeDir, const std::string& name) {
    const TTaskStore store(storeDir);
    auto definition = std::make_shared<TTaskDefinition>();
    if (!ReadDefinition(store, name, *definition))
        return 255;
    // A task runs once at a time: a start while it runs is dropped (systemd does the same
    // for a service that is still active; crontab lines and the user's runs need this).
    // The lock closes the gap between two starts at the same moment.
    const TFileLock lock(store.LockPath(name));
    TRunState state = store.ReadState(name);
    // When a run is already going, this start returns 0 without writing anything.
    if (lock.Busy() || IsRunAlive(state, name))
        return 0;
    const int64_t now = NowSeconds();
    // Missed starts are counted before Accounted moves to now, because MissedSince measures from
    // the old accounting.
    state.MissedRuns += MissedSince(*definition, state, now);
    state.Accounted = FromLocalSeconds(now);
    state.LastRunTime = FromLocalSeconds(now);
    state.LastResult = kSchedTaskRunning;
    state.Pid = static_cast<int>(::getpid());
    state.Requested = false;
    // The state is written before the program starts, so other wrapper calls can see the Pid and
    // the running result during the run.
    store.WriteState(name, state);
    TWinTask task(definition);
    int32_t result = 0;
    const int exitCode = RunProgram(task, result);
    // The state is read again instead of reused, so changes written during the run, such as a new
    // request, are kept; only the result and the Pid are replaced.
    state = store.ReadState(name);
    state.LastResult = result;
    state.Pid = 0;
    store.WriteState(name, state);
    return exitCode;
}

bool IsTaskDue(const std::string& storeDir, const std::string& name) {
    const TTaskStore store(storeDir);
    TTaskDefinition d;
    if (!ReadDefinition(store, name, d) || !d.Settings.Enabled)
        return false;
    const TRunState state = store.ReadState(name);
    const int64_t now = NowSeconds();
    // A start counts as scheduled when it lies in the on-time window widened by one second, when
    // missed starts are to be run and there are some, or whenever the task has a startup trigger.
    const bool scheduled = LatestTaskStart(d, now - OnTimeWindow(d) - 1, now) != kNoTime ||
                           (d.Settings.StartWhenAvailable && MissedSince(d, state, now) > 0) ||
                           HasStartupTrigger(d);
    if (!state.Requested && !scheduled)
        return false;
    // Power and network are checked only once a start is wanted; the network check comes last
    // because it can wait about half a minute.
    if (d.Settings.DisallowStartIfOnBatteries && !OnAcPower())
        return false;
    return !d.Settings.RunOnlyIfNetworkAvailable || WaitForNetwork();
}

int CatchUpTasks(const std::string& storeDir) {
    const TTaskStore store(storeDir);
    std::vector<std::string> names;
    store.Names(names);
    int ran = 0;
    for (const std::string& name : names) {
        TTaskDefinition d;
        if (!ReadDefinition(store, name, d) || !d.Settings.Enabled)
            continue;
        TRunState state = store.ReadState(name);
        const int64_t now = NowSeconds();
        const int missed = MissedSince(d, state, now);
        // RunStoredTask does its own accounting and waits for the program, so tasks run one after
        // another. A task counts as ran even when RunStoredTask returned at once.
        if (HasStartupTrigger(d) || (missed > 0 && d.Settings.StartWhenAvailable)) {
            RunStoredTask(storeDir, name);
            ++ran;
        } else if (missed > 0) {
            state.MissedRuns += missed;
            // Moving Accounted to now keeps these starts from being counted again at the next
            // catch-up or run.
            state.Accounted = FromLocalSeconds(now);
            store.WriteState(name, state);
        }
    }
    return ran;
}

std::string ListTasks(const std::string& storeDir) {
    TTaskService service({storeDir, {}, {}});
    std::vector<std::string> names;
    service.TaskNames(names);
    std::string text;
    for (const std::string& name : names) {
        const TTaskRunInfo info = service.RunInfo(name);
        // Times of 0 come out as empty fields, since DateTimeToIsoText gives "" below 1.0.
        text += name + "\t" + StatusText(info.Status) + "\t" +
                DateTimeToIsoText(info.LastRunTime, false) + "\t" +
                std::to_string(info.LastResult) + "\t" +
                DateTimeToIsoText(info.NextRunTime, false) + "\t" +
                std::to_string(info.NumberOfMissedRuns) + "\n";
    }
    return text;
}

} // namespace tx
