/*
 * Runs the unattended backup. CheckForce does nothing without the force option and refuses to
 * start while another instance runs. Otherwise it checks the prerequisites, then BackUpProfile
 * resolves the profile, reads its backup job and runs it, and the end action follows.
 */
#include "mailvor/ForceRun.h"

#include "formats/SafeFormat.h"
#include "mailvor/BackupJob.h"
#include "mailvor/JobNames.h"
#include "mailvor/MailvorPrompts.h"
#include "platform/Translation.h"

namespace tx {

namespace {

// The backup of the profile; false when the profile does not exist.
bool BackUpProfile(TForceRun& run, TMailvorPrompts& prompts) {
    TProfileList& list = run.Profiles.ProfileList();
    TBackupSettings& settings = run.Settings;
    // An empty MailProfile picks the list's default profile. The key that is found is then written
    // back, so the job file name and MailDir follow the resolved profile.
    int index =
        list.IndexOf(settings.MailProfile.empty() ? list.DefaultProfile() : settings.MailProfile);
    if (index < 0) {
        prompts.ShowError(SafeFormat(_("Profile \"%s\" not found!"), {settings.MailProfile}));
        return false;
    }
    settings.MailProfile = list[index].Key;
    settings.MailDir = list[index].Profile.FullPath;
    TBackupRun backup{BuTaskName(run.Prerequisites.JobDir, settings.MailProfile),
                      run.Prerequisites.EnginePath, run.Status, true};
    ReadBackupJob(backup.JobFile, settings);
    RunBackup(backup, settings, run.Options, prompts);
    return true;
}

} // namespace

bool CheckForce(TForceRun& run, TMailvorPrompts& prompts) {
    if (!run.Options.Force)
        return false;
    if (run.OtherInstance) {
        prompts.ShowError(_("Mailvor is already running: the unattended backup was not started!"));
        return true;
    }
    // If the prerequisites fail, no backup runs but the end action still follows; only a profile
    // that is not found skips the end action.
    if (CheckPrerequisites(run.Prerequisites, prompts) && !BackUpProfile(run, prompts))
        return true;
    RunEndAction(run.Options, prompts);
    return true;
}

} // namespace tx
