#pragma once
// The option part of a scheduled task's command line as the task editor shows it: the
// kind of task, the splash and status-window choices, priority, log mode, the follow-up
// action and its error exceptions, the job files and the options the editor does not know.

#include <string>
#include <vector>

namespace tx {

enum TTxAction { paBackup, paRestore, paCleanup, paSchedule, paVerify, paStarter, paMailvor };

struct TTxActionInfo {
    const char* Word;       // UserData word ("Schedule")
    const char* NamePrefix; // task-name proposal ("Schedule-")
    const char* Text;       // action text (English; translate before showing)
    const char* FieldLabel; // label of the task field (English, may be empty)
    const char* JobExt;     // job-file extension, empty for none
};
const TTxActionInfo& ActionInfo(TTxAction action);

// The status-window items of "prompt".
enum TPromptItem { piWait, piDelay, piQuiet, piError, piSilent };
// The subsequent actions of the editor.
enum TEndItem { eiNone, eiStandby, eiHibernate, eiLogoff, eiShutdown, eiRestart };

struct TTaskOptions {
    TTxAction Action = paSchedule;
    bool Hide = true;
    bool Parallel = false;
    int Prompt = piDelay;
    int Wait = 3;     // seconds, 1 .. 99
    int ActErr = 0;   // error-action bits
    int Priority = 0; // 0 Normal, 1 Low, 2 High
    std::string IniFile;
    int LogMode = 0; // 0 as in the job, 1 short, 2 long, 3 verbose
    int End = eiNone;
    std::string Tasks;       // entries separated by ",", quoted where needed
    std::string UserOptions; // options the editor does not know, " /xyz" each
};

// The option text; 'withIni' includes the settings file.
std::string ComposeOptions(const TTaskOptions& options, bool withIni);

// Reads a command line into the options; job entries are made relative to 'folder'
// (which ends with "/"). Tasks and UserOptions start empty; the rest keeps what it holds
// unless an option sets it.
void ParseOptions(const std::string& commandLine, const std::string& folder, TTaskOptions& options);

// Whether the wait time applies to the status-window item.
bool PromptClosesItself(int prompt);

// The characters a task name must not hold (besides control characters).
inline constexpr const char* kInvalidTaskNameChars = "* ? < > : \" / \\ |";
bool ValidTaskName(const std::string& name);

// The entries of a comma-separated list; entries in double quotes are unquoted.
std::vector<std::string> SplitEntries(const std::string& list);

} // namespace tx
