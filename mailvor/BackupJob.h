#pragma once
// The backup job of a profile (".buj"): written from the window's settings before every
// backup and read back when the profile is selected.

#include "mailvor/BackupSettings.h"
#include "mailvor/MailvorOptions.h"

#include <string>

namespace tx {

class TProfilePrompts;

// The folder masks excluded from every source: the fixed list, then the masks of the
// option "exclude" when it was given.
std::string ExcludedDirMasks(const TMailvorOptions& options);

// Writes the job, keeping the entries it does not write (section "Mail" is written
// whole). An unattended run takes the destination of "backupdir" and the log kind of
// "logmode" when they were given. False after showing "Error saving task "%s"!"; the
// caller then keeps its "changed" flag.
bool WriteBackupJob(const std::string& fileName, const TBackupSettings& settings,
                    const TMailvorOptions& options, bool unattended, TProfilePrompts& prompts);

// Loads the job's settings into 'settings' (the profile and folders stay); false, with
// 'settings' unchanged, when the job does not exist.
bool ReadBackupJob(const std::string& fileName, TBackupSettings& settings);

} // namespace tx
