#pragma once
// Keeps a destination in step with the sources: stored copies whose source file is gone,
// and folders whose source folder is gone, are removed (into the desktop's trash when the
// job says so). The archive of a folder stays with its folder; the one archive of a
// backup is kept in step when it is written.

#include "engine/EngineLog.h"
#include "engine/JobSpec.h"

#include <string>

namespace tx {

// Returns how many files and folders were removed; failures are logged as errors.
int SynchronizeDestination(const TBackupJobSpec& job, const std::string& runRoot, TEngineLog& log);

} // namespace tx
