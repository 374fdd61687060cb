/*
 * Reads the prompt, wait and status options from the engine's arguments, and maps a prompt mode to
 * what the window does during and after a run. ParseStatusOptions fills the options in one pass.
 * ShowsDuringRun decides from the mode alone, and EndOfWindow from the mode and whether the run
 * failed.
 */
#include "engine/status/StatusOptions.h"

#include "foundation/CommandLineOptions.h"

namespace tx {

namespace {

// Tested in this order, so that an empty or abbreviated value picks the first match;
// any other value closes after the delay.
TPromptMode PromptOf(const std::string& value) {
    static const std::pair<const char*, TPromptMode> kWords[] = {{"wait", TPromptMode::Wait},
                                                                 {"delay", TPromptMode::Delay},
                                                                 {"quiet", TPromptMode::Quiet},
                                                                 {"error", TPromptMode::Error},
                                                                 {"silent", TPromptMode::Silent}};
    for (const auto& [word, mode] : kWords)
        if (MatchSwitch(value, word))
            return mode;
    return TPromptMode::Delay;
}

} // namespace

// Every argument is read in turn, so a later option overrides an earlier one: prompt:wait followed
// by quiet ends as Quiet. Arguments that OptionText does not take as options are skipped.
TStatusOptions ParseStatusOptions(const std::vector<std::string>& args) {
    TStatusOptions options;
    for (const auto& arg : args) {
        auto option = OptionText(arg);
        std::string value;
        if (!option)
            continue;
        // A negative wait becomes 0, so wait:-3 gives 0. Any status value other than ontop sets
        // OnTop back to false.
        if (MatchValue(*option, "prompt", value))
            options.Prompt = PromptOf(value);
        else if (MatchValue(*option, "wait", value))
            options.WaitSeconds = std::max(0, OptionInteger(value, 5));
        else if (MatchValue(*option, "status", value))
            options.OnTop = MatchSwitch(value, "ontop");
        else if (MatchSwitch(*option, "quiet"))
            options.Prompt = TPromptMode::Quiet;
    }
    return options;
}

// Quiet and Silent show no window while the run goes on; Silent may still show one at the end.
bool ShowsDuringRun(TPromptMode mode) {
    return mode != TPromptMode::Quiet && mode != TPromptMode::Silent;
}

// Example: Error with a failed run keeps the window until the user closes it; after a run that
// succeeded, the window closes after the delay.
TEndOfWindow EndOfWindow(TPromptMode mode, bool failed) {
    switch (mode) {
    case TPromptMode::Wait:
        return TEndOfWindow::ByUser;
    case TPromptMode::Delay:
        return TEndOfWindow::AfterWait;
    case TPromptMode::Quiet:
        return TEndOfWindow::None;
    case TPromptMode::Error:
        return failed ? TEndOfWindow::ByUser : TEndOfWindow::AfterWait;
    case TPromptMode::Silent:
        return failed ? TEndOfWindow::ByUser : TEndOfWindow::None;
    }
    // Reached only for a value outside the enum's named modes.
    return TEndOfWindow::AfterWait;
}

} // namespace tx
