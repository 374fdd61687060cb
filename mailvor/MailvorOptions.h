#pragma once
// Mailvor's command line: an unattended run ("force") with its overrides, the folders of
// this process, the action after the run, and the profile key given as the first plain
// argument.

#include "foundation/SettingsFolders.h"

#include <string>
#include <vector>

namespace tx {

// The system action after an unattended run. dmIdleOff and dmHybrid exist for the other
// programs of the suite; this program never sets them.
enum TDownMode { dmNone, dmPowerOff, dmShutdown, dmLogOff, dmRestart, dmIdleOff, dmHybrid };
enum TSuspendMode { smNone, smStandby, smHibernate };

struct TMailvorOptions {
    std::string MailProfile;   // the first plain argument; empty when none was given
    TSettingsOptions Settings; // "ini" and "taskdir"
    bool Dark = false;         // "dark": the dark look whatever the settings say
    bool Force = false;        // back up at once without the window, then end
    std::string BuDir;         // destination of the unattended run, as given
    int LogMode = -1;          // log kind of the unattended run; -1 none given
    std::string LogDir;        // log folder of every run, expanded, with "/"
    std::string ExcludedDirs;  // extra folder masks of every run, "," separated
    TDownMode LogOffMode = dmNone;
    bool LockRequested = false; // "end:lockdown": shut down with the session locked first
    TSuspendMode SuspendMode = smNone;
    int WaitDelay = 5;    // seconds the status window stays ("wait")
    int StatusPrompt = 1; // status-window choice of the unattended run ("prompt")
};

// Reads the arguments (without the program itself). Keywords may be abbreviated and are
// tested in the order force, ini, taskdir, backupdir, logmode, logdir, dark, exclude,
// end, suspend, wait, prompt; the first match wins. Other options are ignored.
TMailvorOptions ParseMailvorOptions(const std::vector<std::string>& arguments);

} // namespace tx
