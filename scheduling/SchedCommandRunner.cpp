/*
 * Runs external programs for the scheduler through a runner that can be replaced. The runner is
 * kept in a function-local static and defaults to RunProgramCaptured. RunProgramCaptured starts
 * the program with three pipes, feeds its input and collects its output and errors in one poll
 * loop, then waits for it and records how it ended. SIGPIPE is blocked during the exchange, so a
 * program that stops reading cannot end the caller.
 */
#include "scheduling/SchedCommandRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tx {

namespace {

TSchedCommandRunner& Runner() {
    static TSchedCommandRunner runner = RunProgramCaptured;
    return runner;
}

struct TPipe {
    int Fd[2] = {-1, -1};
    // Closes whatever ends are still open, so every early return leaves no descriptor behind.
    ~TPipe() {
        for (int fd : Fd)
            if (fd >= 0)
                ::close(fd);
    }
    void Close(int end) {
        if (Fd[end] >= 0)
            ::close(Fd[end]);
        Fd[end] = -1;
    }
};

// Blocks SIGPIPE in this thread while it lives, so that a program that closes its input
// early gives EPIPE instead of ending the caller; a signal left pending is taken away.
class TNoSigPipe {
public:
    TNoSigPipe() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    }
    // Pending SIGPIPEs are taken with a zero timeout before the old mask is restored; otherwise
    // unblocking would deliver them.
    ~TNoSigPipe() {
        timespec zero{0, 0};
        while (sigtimedwait(&FPipe, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }

private:
    sigset_t FPipe, FOld;
};

// Feeds the input and collects both outputs until the program has closed them.
void Exchange(TPipe& in, TPipe& out, TPipe& err, const std::string& input,
              TSchedCommandResult& result) {
    TNoSigPipe noSigPipe;
    size_t written = 0;
    // Empty input closes the write end at once, so the program sees end of file right away.
    if (input.empty())
        in.Close(1);
    char buffer[4096];
    while (out.Fd[0] >= 0 || err.Fd[0] >= 0) {
        // A closed end holds -1 here, which poll ignores, so the loop only waits on ends that are
        // still open.
        pollfd fds[3] = {{out.Fd[0], POLLIN, 0}, {err.Fd[0], POLLIN, 0}, {in.Fd[1], POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = ::write(in.Fd[1], input.data() + written, input.size() - written);
            written += n > 0 ? static_cast<size_t>(n) : 0;
            // A failed write, such as EPIPE from a program that closed its input, closes the input
            // instead of retrying.
            if (n < 0 || written == input.size())
                in.Close(1);
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            TPipe& pipe = i == 0 ? out : err;
            const ssize_t n = ::read(pipe.Fd[0], buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? result.Output : result.Errors).append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                pipe.Close(0);
        }
    }
}

} // namespace

void SetSchedCommandRunner(TSchedCommandRunner runner) {
    Runner() = runner ? std::move(runner) : TSchedCommandRunner(RunProgramCaptured);
}

TSchedCommandResult RunSchedCommand(const TSchedCommand& command) {
    return Runner()(command);
}

TSchedCommandResult RunProgramCaptured(const TSchedCommand& command) {
    TSchedCommandResult result;
    TPipe in, out, err;
    // All descriptors are created close-on-exec. The dup2 onto 0, 1 and 2 in the child gives
    // copies without that flag, so only those three reach the program.
    if (command.Argv.empty() || ::pipe2(in.Fd, O_CLOEXEC) != 0 || ::pipe2(out.Fd, O_CLOEXEC) != 0 ||
        ::pipe2(err.Fd, O_CLOEXEC) != 0) {
        // An empty Argv is reported as ENOENT; a failing pipe2 reports its own errno.
        result.StartError = command.Argv.empty() ? ENOENT : errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.Fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.Fd[1], 2);
    std::vector<char*> argv;
    for (const auto& argument : command.Argv)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself rather than setting errno.
    result.StartError = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result.StartError != 0)
        return result;
    // The parent closes the child's ends, so its reads see end of file once the program exits.
    in.Close(0);
    out.Close(1);
    err.Close(1);
    Exchange(in, out, err, command.Input, result);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return result;
    // Example: a program ended by SIGKILL (9) gives 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace tx
