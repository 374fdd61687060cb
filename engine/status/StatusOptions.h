#pragma once
// The options of the engine's command line that steer its status window, and what the
// window does with them: whether it shows during the run, and how it ends.

#include <string>
#include <vector>

namespace tx {

// prompt:wait, delay, quiet, error, silent (the word "quiet" alone as well).
enum class TPromptMode { Wait, Delay, Quiet, Error, Silent };

struct TStatusOptions {
    TPromptMode Prompt = TPromptMode::Delay;
    int WaitSeconds = 5; // wait:n, the delay before the window closes by itself
    bool OnTop = false;  // status:ontop
};

TStatusOptions ParseStatusOptions(const std::vector<std::string>& args);

// Whether the window shows while the run goes on.
bool ShowsDuringRun(TPromptMode mode);

// How the window ends once the run is over.
enum class TEndOfWindow {
    None,      // no window (or it closes at once)
    AfterWait, // it closes after the delay of wait:n
    ByUser,    // it stays until the user closes it
};

// 'failed': the run logged errors or ended with an exit code other than success or a stop.
TEndOfWindow EndOfWindow(TPromptMode mode, bool failed);

} // namespace tx
