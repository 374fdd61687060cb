#pragma once
// The unattended start ("force"): back up the profile without showing the window, then
// carry out the action asked for after the run.

#include "mailvor/BackupRun.h"
#include "mailvor/ProfileSelection.h"

namespace tx {

class TMailvorPrompts;

struct TForceRun {
    TThunderbirdProfiles& Profiles;
    // MailProfile names the profile (empty: the default one); MailDir and the job's
    // settings follow it.
    TBackupSettings& Settings;
    const TMailvorOptions& Options;
    TPrerequisites Prerequisites;
    TStatusSettings Status;
    bool OtherInstance = false; // another Mailvor of the user runs: nothing is backed up
};

// Without "force" false: the window is to be shown. Otherwise the backup runs when the
// prerequisites hold, the end action follows (unless the profile was not found), and the
// result is true: the program ends without showing its window. While another Mailvor
// runs, the run is refused with an error and no end action.
bool CheckForce(TForceRun& run, TMailvorPrompts& prompts);

// Shuts down, restarts, logs off or suspends as the options ask; a failure is shown.
void RunEndAction(const TMailvorOptions& options, TMailvorPrompts& prompts);

} // namespace tx
