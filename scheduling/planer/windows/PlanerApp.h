#pragma once
// TxPlaner as a program: the shared start-up, a run started by schedule name, or the window.

namespace tx {

// Runs the program with the process's command line; returns its exit code.
int RunTxPlaner(int argc, char* argv[]);

} // namespace tx
