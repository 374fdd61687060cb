#pragma once
// Starting other programs, waiting for them, and the programs that are running.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tx {

// Starts the program of a command line (see SplitCommandLine); its first argument is the
// program, searched on PATH when it holds no "/". The new process inherits the
// environment, the current folder and the standard handles. Returns 0 or the errno.
int StartProgram(const std::string& commandLine, pid_t& pid);

// Waits until the process ends, calling 'idle' every 100 ms meanwhile (so a window stays
// responsive). exitCode receives the exit status, or 128 + the signal that ended it.
// Returns 0 or the errno of waiting.
int WaitForProgram(pid_t pid, const std::function<void()>& idle, int& exitCode);

// The names of the running programs (the file name of each process's executable as it
// was started), read from 'procDir'.
std::vector<std::string> RunningProgramNames(const std::string& procDir = "/proc");

} // namespace tx
