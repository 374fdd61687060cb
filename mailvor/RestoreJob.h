#pragma once
// The restore job of a profile (".rsj"), written fresh before every restore.

#include <string>

namespace tx {

class TProfilePrompts;

// How the files of a backup folder are stored (the job's "UnCompress").
enum TStorageForm { sfNone = -1, sfPlain = 0, sfGzip = 1, sfZip = 3 };

struct TRestoreJobData {
    std::string Source;  // the profile's folder inside the backup
    std::string DestDir; // the folder restored into
    bool ClearDest = false;
    TStorageForm UnCompress = sfPlain;
    int LogKind = 0;     // 0 short, 1 long
    std::string LogDir;  // the folder of the option "logdir" with "/", or empty
    std::string DriveId; // the profile's drive-folder pattern
    // The password of an encrypted backup as cipher bytes (Windows-1252), stored as a
    // password text; empty when the backup is not encrypted.
    std::string Password;
};

// Writes the job, keeping other entries but never a section "Global". False after
// showing "Error saving task "%s"!".
bool WriteRestoreJob(const std::string& fileName, const TRestoreJobData& data,
                     TProfilePrompts& prompts);

} // namespace tx
