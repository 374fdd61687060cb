#pragma once
// TxWatchdog as a program: the shared start-up, the main window (shown, or kept in the
// notification area with "hide" and "force") and its message loop.

namespace tx {

// Runs the program with the process's command line; returns its exit code.
int RunWatchdog(int argc, char* argv[]);

} // namespace tx
