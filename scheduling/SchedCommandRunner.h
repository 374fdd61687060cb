#pragma once
// The one way the scheduler calls systemctl and crontab. Tests replace the runner so that
// no test ever touches the real user manager or the real crontab.

#include <functional>
#include <string>
#include <vector>

namespace tx {

struct TSchedCommand {
    std::vector<std::string> Argv; // the program is searched on PATH
    std::string Input;             // written to the program's standard input
};

struct TSchedCommandResult {
    int StartError = 0; // errno when the program could not be started
    int ExitCode = 0;   // exit status, or 128 + the signal that ended it
    std::string Output; // standard output
    std::string Errors; // standard error
    bool Ok() const { return StartError == 0 && ExitCode == 0; }
};

using TSchedCommandRunner = std::function<TSchedCommandResult(const TSchedCommand&)>;

// Replaces the runner (an empty function restores the default, which runs the program).
void SetSchedCommandRunner(TSchedCommandRunner runner);

TSchedCommandResult RunSchedCommand(const TSchedCommand& command);

// Runs a program with its standard input, output and error through pipes.
TSchedCommandResult RunProgramCaptured(const TSchedCommand& command);

} // namespace tx
