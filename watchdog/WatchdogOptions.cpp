/*
 * Maps each argument that OptionText accepts onto a TWatchdogOptions; other arguments and unknown
 * options are skipped, and a repeated "ini" or "taskdir" keeps its last value.
 */
#include "watchdog/WatchdogOptions.h"

#include "foundation/CommandLineOptions.h"

namespace tx {

TWatchdogOptions ParseWatchdogOptions(const std::vector<std::string>& arguments) {
    TWatchdogOptions options;
    for (const std::string& argument : arguments) {
        const auto option = OptionText(argument);
        if (!option)
            continue;
        std::string value;
        // The tests run in order, so one argument sets at most one field.
        if (MatchValue(*option, "ini", value))
            options.Settings.Ini = value;
        else if (MatchValue(*option, "taskdir", value))
            options.Settings.TaskDir = value;
        else if (MatchSwitch(*option, "hide"))
            options.Hide = true;
        else if (MatchSwitch(*option, "dark"))
            options.Dark = true;
        else if (MatchSwitch(*option, "force"))
            options.Force = true;
    }
    return options;
}

} // namespace tx
