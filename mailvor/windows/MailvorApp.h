#pragma once
// Mailvor as a program: the shared start-up, the main window and its message loop.

namespace tx {

// Runs the program with the process's command line; returns its exit code.
int RunMailvor(int argc, char* argv[]);

} // namespace tx
