/*
 * Starts programs from a command line, waits for them while a caller's idle callback keeps
 * running, and lists running program names from /proc. StartProgram splits the line with
 * SplitCommandLine and spawns the program without a shell. WaitForProgram polls waitpid without
 * blocking and calls idle between slices. Each slice sleeps on a process descriptor when one is
 * available, so an ending process wakes it early.
 */
#include "platform/Process.h"

#include "platform/CommandLine.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tx {

namespace {

constexpr int kIdleMilliseconds = 100;

// Sleeps until the process ends or the interval is over; falls back to a plain sleep
// where the kernel offers no process descriptors.
void WaitSlice(int pidFd) {
    if (pidFd >= 0) {
        pollfd entry{pidFd, POLLIN, 0};
        // A pidfd becomes readable when the process ends, so poll returns early; a poll error
        // falls through to the plain sleep.
        if (::poll(&entry, 1, kIdleMilliseconds) >= 0)
            return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMilliseconds));
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Uses a raw syscall, which returns -1 on failure; the caller then sleeps instead.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FileNameOf(const std::string& path) {
    // Without a slash, rfind gives npos and npos+1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

} // namespace

int StartProgram(const std::string& commandLine, pid_t& pid) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // An empty line, or one whose first argument is an empty pair of quotes, names no program to
    // run.
    if (arguments.empty() || arguments[0].empty())
        return ENOENT;
    std::vector<char*> argv;
    // The non-const data() gives writable, null-terminated buffers that live as long as arguments.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A name without a slash is searched in PATH; one with a slash is used as given, whether
    // relative or absolute.
    bool search = arguments[0].find('/') == std::string::npos;
    // Both spawn calls return an error number instead of setting errno, so 0 means the program
    // started.
    return search ? ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                  : ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

int WaitForProgram(pid_t pid, const std::function<void()>& idle, int& exitCode) {
    int pidFd = OpenPidFd(pid);
    int rc = 0;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A process ended by a signal reports 128 plus the signal number, as shells do;
            // SIGKILL (9) gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // done == 0 means the process is still running, and EINTR just loops again.
        if (done < 0 && errno != EINTR) {
            rc = errno;
            break;
        }
        if (idle)
            idle();
        WaitSlice(pidFd);
    }
    if (pidFd >= 0)
        ::close(pidFd);
    return rc;
}

std::vector<std::string> RunningProgramNames(const std::string& procDir) {
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the listing quietly with the names collected so far; a process that vanishes
    // meanwhile reads as empty files.
    for (std::filesystem::directory_iterator it(procDir, error), end; !error && it != end;
         it.increment(error)) {
        std::string pid = it->path().filename().string();
        // Only numeric entries are processes; others, such as self, are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string cmdline = ReadSmallFile(it->path() / "cmdline");
        // cmdline holds NUL-separated arguments; the file name of the first is taken, e.g.
        // "/usr/lib/app/app-bin" gives "app-bin".
        std::string name = FileNameOf(cmdline.substr(0, cmdline.find('\0')));
        if (name.empty()) {
            // Kernel threads and zombies have an empty cmdline, so the short name in comm is used
            // without its newline.
            name = ReadSmallFile(it->path() / "comm");
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
        }
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

} // namespace tx
