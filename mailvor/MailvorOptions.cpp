/*
 * Parses Mailvor's command line. Each argument that OptionText accepts as an option goes to
 * ApplyOption, which tests the keywords in a fixed order and lets the first match set one field.
 * The first argument that is not an option becomes the profile key, and later plain arguments are
 * ignored. The words given with "end", "suspend" and "prompt" are looked up in small tables and
 * compared without regard to case.
 */
#include "mailvor/MailvorOptions.h"

#include "formats/PathUtils.h"
#include "foundation/CommandLineOptions.h"
#include "foundation/FolderPlaceholders.h"
#include "platform/TextCase.h"

#include <array>
#include <utility>

namespace tx {

namespace {

TDownMode DownModeOf(const std::string& word, bool& lock) {
    const std::array<std::pair<const char*, TDownMode>, 5> words = {{
        {"shutdown", dmShutdown},
        {"lockdown", dmShutdown},
        {"logoff", dmLogOff},
        {"restart", dmRestart},
        {"poweroff", dmPowerOff},
    }};
    for (const auto& [name, mode] : words) {
        if (SameText(word, name)) {
            // "lockdown" maps to dmShutdown just as "shutdown" does; only the lock flag tells the
            // two apart.
            lock = SameText(word, "lockdown");
            return mode;
        }
    }
    // An unknown word means no end action and no lock.
    lock = false;
    return dmNone;
}

TSuspendMode SuspendModeOf(const std::string& word) {
    if (SameText(word, "standby"))
        return smStandby;
    if (SameText(word, "hibernate"))
        return smHibernate;
    return smNone;
}

int StatusPromptOf(const std::string& word) {
    const std::array<std::pair<const char*, int>, 4> words = {{
        {"wait", 0},
        {"quiet", 2},
        {"error", 3},
        {"silent", 4},
    }};
    for (const auto& [name, choice] : words)
        if (SameText(word, name))
            return choice;
    // Any unknown word gives 1, the same as the default StatusPrompt; the known words map to 0, 2,
    // 3 and 4.
    return 1;
}

// Applies one option; options of no keyword here are left to start-up or ignored.
void ApplyOption(std::string_view option, TMailvorOptions& options) {
    std::string value;
    // Because keywords may be abbreviated, the order of these tests decides which one an
    // abbreviation hits. "logdir" is stored with placeholders expanded and a trailing delimiter
    // added.
    if (MatchSwitch(option, "force"))
        options.Force = true;
    else if (MatchValue(option, "ini", value))
        options.Settings.Ini = value;
    else if (MatchValue(option, "taskdir", value))
        options.Settings.TaskDir = value;
    else if (MatchValue(option, "backupdir", value))
        options.BuDir = value;
    else if (MatchValue(option, "logmode", value))
        options.LogMode = OptionInteger(value, 0);
    else if (MatchValue(option, "logdir", value))
        options.LogDir = IncludeTrailingPathDelimiter(ExpandPathPlaceholders(value));
    else if (MatchSwitch(option, "dark"))
        options.Dark = true;
    else if (MatchValue(option, "exclude", value))
        options.ExcludedDirs = value;
    else if (MatchValue(option, "end", value))
        options.LogOffMode = DownModeOf(value, options.LockRequested);
    else if (MatchValue(option, "suspend", value))
        options.SuspendMode = SuspendModeOf(value);
    else if (MatchValue(option, "wait", value))
        options.WaitDelay = OptionInteger(value, 5);
    else if (MatchValue(option, "prompt", value))
        options.StatusPrompt = StatusPromptOf(value);
}

} // namespace

TMailvorOptions ParseMailvorOptions(const std::vector<std::string>& arguments) {
    TMailvorOptions options;
    bool keyFound = false;
    for (const std::string& argument : arguments) {
        // Only the first argument that OptionText rejects sets the profile key; the keyFound flag
        // blocks any later one.
        if (std::optional<std::string_view> option = OptionText(argument)) {
            ApplyOption(*option, options);
        } else if (!keyFound) {
            options.MailProfile = argument;
            keyFound = true;
        }
    }
    return options;
}

} // namespace tx
