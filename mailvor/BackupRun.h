#pragma once
// The backup run: the engine's status-window options, "bu-profiles.ini" in the backup
// folder, the start of the engine with the profile's job, and where the job logs to.

#include "mailvor/BackupSettings.h"
#include "mailvor/MailvorOptions.h"

#include <string>
#include <vector>

namespace tx {

class TMailvorPrompts;
class TProfilePrompts;

// The window's status-window settings: "cbxStatus" item, "reWait" seconds and
// "Show always on top".
struct TStatusSettings {
    int Choice = 1;
    int Seconds = 5;
    bool OnTop = false;
};

// The engine options for its status window ("prompt:delay", "wait:5", "status:normal",
// "hide", "force"); an unattended run takes the choice and seconds of the command line.
std::vector<std::string> StatusOptions(const TStatusSettings& status,
                                       const TMailvorOptions& options, bool unattended);

// Records in "bu-profiles.ini" of the backup folder where the profile lives. A write
// error is shown; false then.
bool WriteProfilePaths(const std::string& folder, const std::string& profileKey,
                       const std::string& mailDir, TProfilePrompts& prompts);

// The log file of a job (its "LogName" with its placeholders expanded); empty when the job
// is missing or names no log. A relative name lies in the engine's log folder, else in the
// settings folder, else in the roaming application-data folder.
std::string JobLogPath(const std::string& jobFile);

struct TBackupRun {
    std::string JobFile;    // the profile's backup job
    std::string EnginePath; // the engine program
    TStatusSettings Status;
    bool Unattended = false;
};

// Creates the destination, writes the job and "bu-profiles.ini", runs the engine and
// shows what went wrong. True when the engine reported success.
bool RunBackup(const TBackupRun& run, const TBackupSettings& settings,
               const TMailvorOptions& options, TMailvorPrompts& prompts);

} // namespace tx
