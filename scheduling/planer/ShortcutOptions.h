#pragma once
// The options of a desktop shortcut as its dialog shows them: status window, splash
// screen, parallel runs, whether the user may change the follow-up action, the action
// and its error exceptions; options the dialog does not show are kept and appended.

#include <string>

namespace tx {

// Status-window items of the shortcut dialog.
enum TShortcutPrompt { spQuiet, spDelay, spWait, spError, spSilent };
// Follow-up actions of the shortcut dialog.
enum TShortcutEnd {
    seNone,
    seSleep,
    seHibernate,
    seLogoff,
    seRestart,
    seShutdown,
    seLockdown,
    seHybrid
};

struct TShortcutOptions {
    int Prompt = spDelay;
    bool Parallel = false;
    bool Hide = true;
    bool ActionChangeable = true;
    int End = seNone;
    int ActErr = 0;
    std::string Kept; // " /x" for each option not shown
};

// Reads an option text onto the dialog's defaults.
TShortcutOptions ParseShortcutOptions(const std::string& options);
// The option text the dialog returns.
std::string ComposeShortcutOptions(const TShortcutOptions& options);

// "TxSched-" and the schedule name's last path part without its extension.
std::string ScheduleShortcutName(const std::string& schedName);
// The name reduced as for the shortcut: last path part without extension.
std::string ReducedScheduleName(const std::string& schedName);

} // namespace tx
