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

// args: the arguments after the program name.
int RunEngine(const std::vector<std::string>& args);

} // namespace tx
