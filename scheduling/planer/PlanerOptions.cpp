/*
 * Turns TxPlaner's arguments into TPlanerOptions and answers questions about the session it runs
 * in.
 */
#include "scheduling/planer/PlanerOptions.h"

#include "foundation/CommandLineOptions.h"
#include "platform/UserInfo.h"
#include "scheduling/planer/OptionWords.h"

#include <cstdio>
#include <unistd.h>

namespace tx {

// Branches are tried in order, so an abbreviation that fits several keywords goes to the first.
// The option "d:3" sets Wait, while "d" sets UseDarkMode because delay needs a colon. Anything
// unmatched is passed on as written.
TPlanerOptions ParsePlanerOptions(const std::vector<std::string>& arguments) {
    TPlanerOptions o;
    for (const std::string& argument : arguments) {
        const std::optional<std::string_view> text = OptionText(argument);
        if (!text) {
            if (!argument.empty())
                o.SchedName = argument;
            continue;
        }
        const std::string_view option = *text;
        std::string value;
        if (MatchOptionKey(option, "ini", value) && option.find(':') != option.npos)
            o.Ini = value;
        else if (MatchOptionKey(option, "delay", value) && option.find(':') != option.npos)
            o.Wait = OptionNumber(value, 5);
        else if (MatchOptionWord(option, "interactive"))
            o.IntAct = true;
        else if (MatchOptionWord(option, "dark"))
            o.UseDarkMode = true;
        else if (!MatchOptionKey(option, "lang", value) && !MatchOptionWord(option, "portable"))
            o.OtherOptions += " " + argument;
    }
    return o;
}

std::string DefaultOptions(const TPlanerOptions& options, const std::string& iniName) {
    // The settings file is named by iniName, not by the value on the command line.
    std::string text = SwitchText("hide") + KeyedText("logmode", "1");
    if (options.Ini)
        text += KeyedText("ini", iniName);
    return text;
}

bool IsBatchSession() {
    const bool display = !GetEnv("DISPLAY").empty() || !GetEnv("WAYLAND_DISPLAY").empty();
    const bool terminal = ::isatty(STDIN_FILENO) || ::isatty(STDERR_FILENO);
    // A non-empty DISPLAY or WAYLAND_DISPLAY, or a terminal on standard input or standard error,
    // counts as attended.
    return !display && !terminal;
}

bool TestToday(int& year, int& month, int& day) {
    const std::string text = GetEnv("TXPLANER_TEST_TODAY");
    char rest = 0;
    // A fourth match by %c means trailing text, so it fails. Month and day are only checked
    // against 1..12 and 1..31.
    return !text.empty() &&
           std::sscanf(text.c_str(), "%d-%d-%d%c", &year, &month, &day, &rest) == 3 && month >= 1 &&
           month <= 12 && day >= 1 && day <= 31;
}

} // namespace tx
