#pragma once
// The archive forms of a backup: one zip archive for the whole run (optionally split
// into segments, with AES entries and encrypted names), or one archive in every folder
// holding that folder's files. Files are read and compressed on all cores at once and
// written in order. Entries of the archive a run replaces are taken over as they are
// (never expanded) for files that did not change, for files the run mode leaves out and
// for files that cannot be read now (an error, the last copy kept); entries of files that
// are gone stay unless the job synchronises. An archive is written into a private folder
// and swapped in when complete (see ArchiveReplace.h); it is readable by others only when
// every file inside is.

#include "engine/CopyPlan.h"
#include "engine/EngineLog.h"
#include "engine/JobSpec.h"
#include "engine/RunProgress.h"

#include <atomic>
#include <string>

namespace tx {

// Both return the number of files read and stored; failures are logged as errors.
// 'progress' (may be null) hears of every file as it is stored or kept.
int StoreInOneArchive(const TBackupJobSpec& job, const std::string& runRoot, const TCopyPlan& plan,
                      TEngineLog& log, const std::atomic<bool>& stop,
                      TRunProgress* progress = nullptr);
// The folders of the folder archives take the permissions of their source folders.
int StoreInFolderArchives(const TBackupJobSpec& job, const std::string& runRoot,
                          const TCopyPlan& plan, TEngineLog& log, const std::atomic<bool>& stop,
                          TRunProgress* progress = nullptr);

} // namespace tx
