#pragma once
// Restoring a profile from its backup and moving its mail data: both act on the selected
// profile's folder as a whole and, when the profile ends up elsewhere, point its entry in
// profiles.ini at the new folder.

#include "mailvor/BackupSettings.h"
#include "mailvor/MailvorOptions.h"
#include "mailvor/ThunderbirdProfiles.h"

#include <string>

namespace tx {

class TMailvorPrompts;

struct TProfileAction {
    TThunderbirdProfiles& Profiles;
    // MailProfile, RealDir, BackupCount, DriveId and LogKind are read; MailDir becomes the
    // profile's new folder when it moved.
    TBackupSettings& Settings;
    const TMailvorOptions& Options; // LogDir
    std::string JobFile;            // the profile's restore job
    std::string EnginePath;
    std::string ProcDir = "/proc"; // where running programs are listed
    bool Changed = false;          // set when the profile got a new folder
};

// The restore of the selected profile through the engine, into its folder or another one
// the user chooses. True when the engine reported success.
bool RestoreProfile(TProfileAction& action, TMailvorPrompts& prompts);

// Moves the profile's mail data to a folder the user chooses. True when it moved.
bool MoveProfile(TProfileAction& action, TMailvorPrompts& prompts);

} // namespace tx
