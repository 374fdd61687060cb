#pragma once
// Where a profile's copy lies in a backup folder, how it is stored there, and whether
// Thunderbird is running.

#include "mailvor/RestoreJob.h"

#include <string>

namespace tx {

// The profile's copy in a backup folder: the drive folder of the pattern (without its
// "?": paths here have no drive letter) followed by the profile folder below "/".
std::string ProfileBackupFolder(const std::string& backupFolder, const std::string& driveId,
                                const std::string& mailDir);

// How the copy in 'folder' is stored, told by its "prefs.js": sfZip, sfGzip (".gz" or
// ".gze"), sfPlain (also encrypted, ".enc"), or sfNone when there is no Thunderbird data.
TStorageForm FindStorageForm(const std::string& folder);

// True when the "prefs.js" of the copy in 'folder' is encrypted: a ".gze" or ".enc" copy,
// or a zip copy whose entry is encrypted.
bool IsEncryptedCopy(const std::string& folder);

// True when a running process has the program file name 'exeName' (case ignored).
bool IsProgramRunning(const std::string& exeName, const std::string& procDir = "/proc");

// True while Thunderbird runs (under its own name or that of its launcher's binary).
bool IsThunderbirdRunning(const std::string& procDir = "/proc");

} // namespace tx
