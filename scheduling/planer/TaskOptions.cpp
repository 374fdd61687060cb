/*
 * Translates between a scheduled task's command line and the TTaskOptions the editor edits.
 * ParseOptions splits the line into tokens and offers each option first to ParseValueOption, which
 * also covers the follow-up action through ParseEndAction, and then to ParseSwitch. Options
 * neither of them knows are kept as user text, and every other token becomes a comma-separated job
 * entry. ComposeOptions writes the fields back as option text, so every option it emits must be
 * recognised on the next read or it lands in UserOptions.
 */
#include "scheduling/planer/TaskOptions.h"

#include "formats/PathUtils.h"
#include "foundation/CommandLineOptions.h"
#include "platform/CommandLine.h"
#include "scheduling/planer/OptionWords.h"

#include <array>

namespace tx {

namespace {

// Indexed by TPromptItem value, so the order must follow that enum: piQuiet is 2 and piError is 3,
// hence "quiet" comes before "error".
constexpr std::array<const char*, 5> kPromptWords = {"wait", "delay", "quiet", "error", "silent"};

// Reads a keyed option of the follow-up actions; false when the option is no such key.
bool ParseEndAction(std::string_view option, TTaskOptions& o) {
    std::string value;
    // "end=..." or "suspend=..." counts as recognised even when its value names no known action;
    // End then keeps its previous value.
    if (MatchOptionKey(option, "end", value)) {
        if (MatchOptionWord(value, "logoff"))
            o.End = eiLogoff;
        else if (MatchOptionWord(value, "restart"))
            o.End = eiRestart;
        else if (MatchOptionWord(value, "poweroff") || MatchOptionWord(value, "shutdown"))
            o.End = eiShutdown;
        return true;
    }
    if (!MatchOptionKey(option, "suspend", value))
        return false;
    if (MatchOptionWord(value, "standby"))
        o.End = eiStandby;
    else if (MatchOptionWord(value, "hibernate"))
        o.End = eiHibernate;
    return true;
}

// Reads the keyed options with a value; false when the option is none of them.
bool ParseValueOption(std::string_view option, TTaskOptions& o) {
    std::string value;
    if (ParseEndAction(option, o))
        return true;
    if (MatchOptionKey(option, "erractions", value))
        o.ActErr = OptionNumber(value, 0);
    else if (MatchOptionKey(option, "speed", value)) {
        if (MatchOptionWord(value, "fast"))
            o.Priority = 2;
        else if (MatchOptionWord(value, "slow"))
            o.Priority = 1;
    } else if (MatchOptionKey(option, "ini", value))
        o.IniFile = value;
    else if (MatchOptionKey(option, "wait", value))
        o.Wait = OptionNumber(value, 5);
    else if (MatchOptionKey(option, "logmode", value))
        o.LogMode = OptionNumber(value, 0);
    else if (MatchOptionKey(option, "prompt", value)) {
        // Each item indexes kPromptWords by its own value; the first matching word wins, and an
        // unknown word leaves Prompt unchanged.
        for (int item : {piWait, piDelay, piError, piQuiet, piSilent})
            if (MatchOptionWord(value, kPromptWords[static_cast<size_t>(item)])) {
                o.Prompt = item;
                break;
            }
    } else
        return false;
    return true;
}

// Reads the switches; false when the option is none of them.
bool ParseSwitch(std::string_view option, TTaskOptions& o) {
    std::string value;
    if (MatchOptionWord(option, "quiet"))
        o.Prompt = piQuiet;
    else if (MatchOptionWord(option, "hide"))
        o.Hide = true;
    else if (MatchOptionWord(option, "parallel"))
        o.Parallel = true;
    else if (MatchOptionWord(option, "force") && o.Action != paMailvor)
        o.Action = paBackup;
    else if (MatchOptionWord(option, "clean"))
        o.Action = paCleanup;
    else if (MatchOptionWord(option, "restore"))
        o.Action = paRestore;
    else if (MatchOptionWord(option, "verify"))
        o.Action = paVerify;
    else if (MatchOptionWord(option, "mode"))
        o.Action = paSchedule;
    else if (!MatchOptionWord(option, "sched") && !MatchOptionKey(option, "startapp", value))
        return false;
    return true;
}

std::string TaskEntry(const std::string& token, const std::string& folder) {
    // Job entries are stored relative to the task folder and passed through QuoteEntry.
    return QuoteEntry(MakeRelativePath(folder, token));
}

// Strips only space characters from both ends; empty or all-space text gives an empty string, e.g.
// "  /x /y " becomes "/x /y".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

const TTxActionInfo& ActionInfo(TTxAction action) {
    // Rows follow the TTxAction order from paBackup to paMailvor, since the enum value is the
    // index.
    static const TTxActionInfo infos[] = {
        {"Backup", "Backup-", "Backup", "Tasks (%s):", "buj"},
        {"Restore", "Restore-", "Restore", "Tasks (%s):", "rsj"},
        {"Cleanup", "Cleanup-", "Cleanup", "Tasks (%s):", "cuj"},
        {"Schedule", "Schedule-", "Alternating schedule", "Name of alternating schedule:", ""},
        {"Verify", "Verify-", "Verify", "Tasks (%s):", "vfj"},
        {"Starter", "Starter-", "Start backups", "", ""},
        {"Mv-Backup", "Mailvor-", "Thunderbird mail backup", "Thunderbird mail profile:", "buj"},
    };
    return infos[action];
}

std::string ComposeOptions(const TTaskOptions& o, bool withIni) {
    std::string text;
    switch (o.Action) {
    case paRestore:
        text = SwitchText("restore");
        break;
    case paCleanup:
        text = SwitchText("clean");
        break;
    case paVerify:
        text = SwitchText("verify");
        break;
    case paSchedule:
    case paStarter:
        // Schedule and starter tasks start from a single space instead of an action switch.
        text = " ";
        break;
    case paBackup:
    case paMailvor:
        // Backup and mail backup both write "force" plus "startapp=scheduler"; ParseSwitch reads
        // "force" back as paBackup only when the action is not already paMailvor.
        text = SwitchText("force") + KeyedText("startapp", "scheduler");
        break;
    }
    if (o.Hide)
        text += SwitchText("hide");
    if (o.Parallel)
        text += SwitchText("parallel");
    if (o.Prompt >= piWait && o.Prompt <= piSilent)
        text += KeyedText("prompt", kPromptWords[static_cast<size_t>(o.Prompt)]);
    // The wait time is written only for the delay and error items.
    if (PromptClosesItself(o.Prompt))
        text += KeyedText("wait", std::to_string(o.Wait));
    if (o.ActErr > 0)
        text += KeyedText("erractions", std::to_string(o.ActErr));
    if (o.Priority == 1 || o.Priority == 2)
        text += KeyedText("speed", o.Priority == 1 ? "slow" : "fast");
    if (withIni && !o.IniFile.empty())
        text += KeyedText("ini", o.IniFile);
    if (o.LogMode > 0)
        text += KeyedText("logmode", std::to_string(o.LogMode));
    // Rows are indexed by TEndItem; row 0 (eiNone) is never used because of the range check below.
    static const char* const ends[][2] = {
        {"", ""},          {"suspend", "standby"}, {"suspend", "hibernate"},
        {"end", "logoff"}, {"end", "shutdown"},    {"end", "restart"}};
    if (o.End > eiNone && o.End <= eiRestart)
        text += KeyedText(ends[o.End][0], ends[o.End][1]);
    return text;
}

void ParseOptions(const std::string& commandLine, const std::string& folder, TTaskOptions& o) {
    std::string tasks;
    std::string user;
    for (const std::string& token : SplitCommandLine(commandLine)) {
        if (const std::optional<std::string_view> option = OptionText(token)) {
            // Value options are tried before switches; an option that neither function knows is
            // rebuilt through SwitchText and kept in UserOptions.
            if (!ParseValueOption(*option, o) && !ParseSwitch(*option, o))
                user += SwitchText(*option);
            continue;
        }
        tasks += (tasks.empty() ? "" : ",") + TaskEntry(token, folder);
    }
    // Tasks and UserOptions are overwritten even when the command line holds none; the other
    // fields change only when an option sets them.
    o.Tasks = tasks;
    o.UserOptions = Trimmed(user);
}

bool PromptClosesItself(int prompt) {
    return prompt == piDelay || prompt == piError;
}

bool ValidTaskName(const std::string& name) {
    // Bytes are read as unsigned so that values of 128 and above pass; an empty name is valid.
    for (unsigned char c : name)
        if (c < 32 ||
            std::string_view("*?<>:\"/\\|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

std::vector<std::string> SplitEntries(const std::string& list) {
    std::vector<std::string> entries;
    std::string entry;
    bool quoted = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // Inside quotes a doubled quote stands for one literal quote, e.g. "x""y" gives x"y;
        // outside quotes the pair just toggles quoting twice.
        if (c == '"' && quoted && i + 1 < list.size() && list[i + 1] == '"') {
            entry += '"';
            ++i;
        } else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted) {
            entries.push_back(entry);
            entry.clear();
        } else
            entry += c;
    }
    // An empty list gives no entries, but a trailing comma yields an empty last entry, e.g. "a,"
    // gives {"a", ""}.
    if (!entry.empty() || !entries.empty())
        entries.push_back(entry);
    return entries;
}

} // namespace tx
