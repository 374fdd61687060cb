#pragma once
// The archive forms of a backup: one zip archive for the whole run (optionally split
// into segments, with AES entries and encrypted names), or one archive in every folder
// holding that folder's files. Entries are compressed on all cores at once and written
// in order; an archive is written under a temporary name and renamed when complete.

#include "engine/CopyPlan.h"
#include "engine/EngineLog.h"
#include "engine/JobSpec.h"

#include <atomic>
#include <string>

namespace tx {

// Both return the number of files stored; failures are logged as errors.
int StoreInOneArchive(const TBackupJobSpec& job, const std::string& runRoot, const TCopyPlan& plan,
                      TEngineLog& log, const std::atomic<bool>& stop);
int StoreInFolderArchives(const TBackupJobSpec& job, const TCopyPlan& plan, TEngineLog& log,
                          const std::atomic<bool>& stop);

} // namespace tx
