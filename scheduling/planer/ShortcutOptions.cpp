/*
 * Converts between a shortcut's option text and the fields its dialog shows, and derives the
 * shortcut's name from a schedule name. ParseShortcutOptions offers each option token to ParseEnd,
 * to ParsePrompt and to the hide check, in that order. Any token none of them claims is appended
 * to Kept. ComposeShortcutOptions writes the fields back in a fixed order and appends Kept at the
 * end, so options the dialog does not show pass through unchanged.
 */
#include "scheduling/planer/ShortcutOptions.h"

#include "formats/PathUtils.h"
#include "foundation/CommandLineOptions.h"
#include "platform/CommandLine.h"
#include "scheduling/planer/OptionWords.h"

#include <array>

namespace tx {

namespace {

// The array is indexed by TShortcutPrompt, so the words must stay in the enum's order.
constexpr std::array<const char*, 5> kPromptWords = {"quiet", "delay", "wait", "error", "silent"};

struct TEndWord {
    int Item;
    const char* Key;
    const char* Value;
};
constexpr std::array<TEndWord, 7> kEndWords = {{{seLogoff, "end", "logoff"},
                                                {seRestart, "end", "restart"},
                                                {seShutdown, "end", "shutdown"},
                                                {seLockdown, "end", "lockdown"},
                                                {seHybrid, "end", "hybrid"},
                                                {seSleep, "suspend", "standby"},
                                                {seHibernate, "suspend", "hibernate"}}};

// Sets the action of a keyed "end" or "suspend"; false when the option is neither.
bool ParseEnd(std::string_view option, TShortcutOptions& o) {
    std::string value;
    for (const char* key : {"end", "suspend"}) {
        if (!MatchOptionKey(option, key, value))
            continue;
        for (const TEndWord& word : kEndWords)
            if (std::string_view(word.Key) == key && MatchOptionWord(value, word.Value)) {
                o.End = word.Item;
                break;
            }
        // A matched key counts as handled even when its value names no action. The option is then
        // dropped and End keeps its value.
        return true;
    }
    return false;
}

bool ParsePrompt(std::string_view option, TShortcutOptions& o) {
    std::string value;
    if (!MatchOptionKey(option, "prompt", value))
        return false;
    // Only the words for spQuiet to spError are looked for. An unknown value leaves Prompt
    // unchanged, but the option is still consumed.
    for (int item : {spQuiet, spDelay, spWait, spError})
        if (MatchOptionWord(value, kPromptWords[static_cast<size_t>(item)])) {
            o.Prompt = item;
            break;
        }
    return true;
}

} // namespace

TShortcutOptions ParseShortcutOptions(const std::string& options) {
    TShortcutOptions o;
    for (const std::string& token : SplitCommandLine(options)) {
        const std::optional<std::string_view> option = OptionText(token);
        // Tokens that OptionText does not accept are dropped.
        if (!option || ParseEnd(*option, o) || ParsePrompt(*option, o))
            continue;
        if (MatchOptionWord(*option, "hide"))
            o.Hide = true;
        else
            o.Kept += SwitchText(*option);
    }
    return o;
}

std::string ComposeShortcutOptions(const TShortcutOptions& o) {
    std::string text;
    if (o.Prompt >= spQuiet && o.Prompt <= spSilent)
        text += KeyedText("prompt", kPromptWords[static_cast<size_t>(o.Prompt)]);
    if (o.Parallel)
        text += SwitchText("parallel");
    if (o.Hide)
        text += SwitchText("hide");
    // noaction is written only when the action is locked and parallel runs are off.
    if (!o.ActionChangeable && !o.Parallel)
        text += SwitchText("noaction");
    // seNone matches no entry, so having no action adds no text.
    for (const TEndWord& word : kEndWords)
        if (word.Item == o.End)
            text += KeyedText(word.Key, word.Value);
    if (o.ActErr > 0)
        text += KeyedText("erractions", std::to_string(o.ActErr));
    return text + o.Kept;
}

std::string ReducedScheduleName(const std::string& schedName) {
    const std::string last = ExtractFileName(schedName);
    const size_t dot = last.rfind('.');
    // rfind removes only the last extension: "Daily.old.txt" gives "Daily.old", and a name without
    // a dot stays whole.
    return dot == std::string::npos ? last : last.substr(0, dot);
}

std::string ScheduleShortcutName(const std::string& schedName) {
    return "TxSched-" + ReducedScheduleName(schedName);
}

} // namespace tx
