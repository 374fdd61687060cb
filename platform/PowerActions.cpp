/*
 * Maps each power action to a systemctl or loginctl command and hands it to a replaceable runner
 * held in a function-local static. The default runner either appends the command line to the file
 * named by TX_POWER_COMMAND_LOG or spawns it through PATH and waits. A runner set by
 * SetPowerCommandRunner takes its place for all later actions.
 */
#include "platform/PowerActions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tx {

namespace {

int SpawnAndWait(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns its error number instead of setting errno.
    if (rc != 0)
        return rc;
    int status = 0;
    // Retries the wait when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return errno;
    // A non-zero exit or a death by signal is reported as ECHILD, not as the exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

int DefaultRunner(const std::vector<std::string>& argv) {
    // Logging replaces running: nothing is spawned, and a log file that cannot be opened yields
    // its errno.
    if (const char* log = std::getenv("TX_POWER_COMMAND_LOG"); log && *log) {
        std::FILE* f = std::fopen(log, "a");
        if (!f)
            return errno;
        for (size_t i = 0; i < argv.size(); ++i)
            std::fprintf(f, "%s%s", i ? " " : "", argv[i].c_str());
        std::fputc('\n', f);
        std::fclose(f);
        return 0;
    }
    return SpawnAndWait(argv);
}

TPowerCommandRunner& Runner() {
    static TPowerCommandRunner runner = DefaultRunner;
    return runner;
}

// loginctl acts on the caller's session when it is named; without one it picks its own.
std::vector<std::string> SessionCommand(const char* verb) {
    std::vector<std::string> command = {"loginctl", verb};
    // The session id is added only when set and non-empty, giving e.g. "loginctl lock-session 3".
    if (const char* session = std::getenv("XDG_SESSION_ID"); session && *session)
        command.push_back(session);
    return command;
}

} // namespace

std::vector<std::string> PowerCommand(TPowerAction action) {
    switch (action) {
    case paShutdown:
    case paPowerOff:
        return {"systemctl", "poweroff"};
    case paRestart:
        return {"systemctl", "reboot"};
    case paLogOff:
        return SessionCommand("terminate-session");
    case paLockScreen:
        return SessionCommand("lock-session");
    case paStandby:
        return {"systemctl", "suspend"};
    case paHibernate:
        return {"systemctl", "hibernate"};
    case paNone:
        break;
    }
    return {};
}

void SetPowerCommandRunner(TPowerCommandRunner runner) {
    // An empty std::function would throw when called, so it is replaced by the default.
    Runner() = runner ? std::move(runner) : TPowerCommandRunner(DefaultRunner);
}

int RunPowerAction(TPowerAction action) {
    std::vector<std::string> command = PowerCommand(action);
    // paNone gives an empty command and returns success without calling the runner.
    return command.empty() ? 0 : Runner()(command);
}

} // namespace tx
