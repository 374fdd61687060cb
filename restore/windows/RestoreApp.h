#pragma once
// The restore program: start-up, the main window and the event loop.

#include <functional>

namespace tx {

class TMainForm;

// started, when given, runs once the event loop runs with the window shown; scripts that
// drive the window (screenshots) start there.
int RunTxRestore(int argc, char* argv[], const std::function<void(TMainForm&)>& started = {});

} // namespace tx
