#pragma once
// The restore program: start-up, the main window and the event loop.

namespace tx {

int RunTxRestore(int argc, char* argv[]);

} // namespace tx
