/*
 * Runs a profile's backup. It resolves and creates the destination, writes the job and the profile
 * record, then starts the engine with the job and the status-window options and waits for its
 * result while the window's events keep being processed. Each failing step shows its message
 * through the prompts and ends the run with false. The profile record is the one exception: its
 * failure is shown but the run goes on.
 */
#include "mailvor/BackupRun.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/IniFileUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/TxUtils.h"
#include "mailvor/BackupJob.h"
#include "mailvor/MailvorPrompts.h"
#include "platform/Translation.h"

namespace tx {

namespace {

// Indexed by the status choice 0 to 4; StatusOptions turns any other value into 1.
constexpr const char* kPromptWords[] = {"wait", "delay", "quiet", "error", "silent"};

// The backup folder of the run with its date placeholders expanded; a volume form whose
// medium stayed missing is kept as it is.
std::string RunDestination(const TBackupRun& run, const TBackupSettings& settings,
                           const TMailvorOptions& options, TMailvorPrompts& prompts) {
    std::string dest = settings.RealDir;
    // Only an unattended run with backupdir resolves that folder here, letting the user retry a
    // missing medium; otherwise RealDir, which is already resolved, is used.
    if (run.Unattended && !options.BuDir.empty())
        dest = ResolvedPath(options.BuDir, [&](const std::string& message) {
            return prompts.RetryMedium(message);
        });
    // Date placeholders are expanded last, with BackupCount as the counter for the cyclic ones.
    return ExpandDatePlaceholders(dest, settings.BackupCount);
}

// Creates the backup folder; false after showing why not.
bool PrepareDestination(const std::string& dest, TMailvorPrompts& prompts) {
    if (dest.empty()) {
        prompts.ShowError(_("Destination") + ": " + _("No directory specified!"));
        return false;
    }
    // A volume form that did not resolve names no folder on this system.
    if (dest[0] == ':' || ForceDirectories(dest) != 0) {
        prompts.ShowError(SafeFormat(_("Could not create directory:\r\n\"%s\""), {dest}));
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> StatusOptions(const TStatusSettings& status,
                                       const TMailvorOptions& options, bool unattended) {
    int choice = unattended ? options.StatusPrompt : status.Choice;
    int seconds = unattended ? options.WaitDelay : status.Seconds;
    // An out-of-range choice becomes 1, so choice 7 yields "prompt:delay" followed by "wait:" and
    // the seconds.
    if (choice < 0 || choice > 4)
        choice = 1;
    std::vector<std::string> result{std::string("prompt:") + kPromptWords[choice]};
    // Only choices 1 and 3 carry a wait time.
    if (choice == 1 || choice == 3)
        result.push_back("wait:" + std::to_string(seconds));
    result.push_back(status.OnTop ? "status:ontop" : "status:normal");
    // "hide" and "force" always come last, after the status placement.
    result.push_back("hide");
    result.push_back("force");
    return result;
}

bool WriteProfilePaths(const std::string& folder, const std::string& profileKey,
                       const std::string& mailDir, TProfilePrompts& prompts) {
    try {
        // Only EWriteError is caught; any other exception leaves the function.
        auto ini = TUnicodeIniFile::CreateForWrite(AddPath(folder, "bu-profiles.ini"));
        ini.WriteString(profileKey, "Path", mailDir);
        ini.UpdateFile();
        return true;
    } catch (const EWriteError& error) {
        prompts.ShowError(error.what());
        return false;
    }
}

bool RunBackup(const TBackupRun& run, const TBackupSettings& settings,
               const TMailvorOptions& options, TMailvorPrompts& prompts) {
    std::string dest = RunDestination(run, settings, options, prompts);
    if (!PrepareDestination(dest, prompts))
        return false;
    if (!WriteBackupJob(run.JobFile, settings, options, run.Unattended, prompts))
        return false;
    // The result is ignored: a failed record is shown, but the backup still runs.
    WriteProfilePaths(dest, settings.MailProfile, settings.MailDir, prompts);
    // The engine path is checked only after the job is written, so a missing engine still leaves
    // the job updated.
    if (run.EnginePath.empty()) {
        prompts.ShowError(EngineNotFoundMessage());
        return false;
    }
    // The start-app option comes first, followed by the status options in their order.
    std::vector<std::string> engineOptions{"startapp:mailvor"};
    for (std::string& option : StatusOptions(run.Status, options, run.Unattended))
        engineOptions.push_back(std::move(option));
    // The callback processes the window's events while the engine runs.
    TEngineResult result =
        ExecuteEngine(EngineCommandLine(run.EnginePath, run.JobFile, engineOptions),
                      [&] { prompts.ProcessEvents(); });
    std::string message = EngineResultMessage(result);
    if (!message.empty())
        prompts.ShowError(message);
    // Success means EngineResultMessage returned no text.
    return message.empty();
}

} // namespace tx
