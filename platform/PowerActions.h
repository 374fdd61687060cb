#pragma once
// Ending the session or the system after an unattended run: shut down, restart, log off,
// standby, hibernate. Every action goes through one command runner, which tests replace
// so that nothing is ever powered off by a test. Setting the environment variable
// TX_POWER_COMMAND_LOG to a file name makes the default runner append the command to
// that file instead of running it (used by tests that start whole programs).

#include <functional>
#include <string>
#include <vector>

namespace tx {

enum TPowerAction {
    paNone,
    paShutdown,
    paPowerOff,
    paRestart,
    paLogOff,
    paLockScreen,
    paStandby,
    paHibernate,
};

// Runs a command (argv form) and gives 0 or an error code.
using TPowerCommandRunner = std::function<int(const std::vector<std::string>& argv)>;

// The command that carries out an action (empty for paNone).
std::vector<std::string> PowerCommand(TPowerAction action);

// Replaces the runner (an empty function restores the default).
void SetPowerCommandRunner(TPowerCommandRunner runner);

// Carries out the action; 0, or the error code of the runner.
int RunPowerAction(TPowerAction action);

} // namespace tx
