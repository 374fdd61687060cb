#pragma once
// The engine as a whole: reads the command line, loads the job, opens the log, runs the
// backup or restore, carries out the end action and gives the exit code:
// 0 success; 1 job not found; 2 destination not reachable; 3 source folder not found;
// 4 errors during the run; 5 aborted; 6 invalid job.

#include <string>
#include <vector>

namespace tx {

enum TEngineExit {
    exOk = 0,
    exJobNotFound = 1,
    exDestination = 2,
    exSourceMissing = 3,
    exErrors = 4,
    exAborted = 5,
    exInvalidJob = 6,
};

class TRunProgress;

// args: the arguments after the program name. progress: where the run tells how far it
// has come (for a status window), or null.
int RunEngine(const std::vector<std::string>& args, TRunProgress* progress = nullptr);

// Asks the running engine to stop as SIGINT and SIGTERM do: it ends with exAborted.
void StopEngine();

// Whether the last run was asked to stop (by StopEngine or a signal).
bool EngineStopped();

} // namespace tx
