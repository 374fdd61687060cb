#pragma once
// A cleanup run of a backup job (a ".cuj" file holds the keys of a backup job; the
// extension, or the option "clean", makes the run a cleanup): the stored copies whose
// source file is gone are removed, as a synchronising backup removes them, and nothing
// else: copies of files that exist stay even when the job's filters leave them out now,
// per-file copies go into the desktop's trash when the job says so, the engine's own
// files stay, and an archive is written anew without the entries of the files that are
// gone. A source folder that is missing, or one that cannot be read completely, removes
// nothing (an unmounted disk or a locked folder is no deletion).

#include "engine/EngineLog.h"
#include "engine/JobSpec.h"

#include <atomic>
#include <string>

namespace tx {

// The engine's exit code: 0 success, 3 a source folder was missing, 4 errors, 5 stopped.
int RunClean(const TBackupJobSpec& job, const std::string& destRoot, const std::string& runRoot,
             TEngineLog& log, const std::atomic<bool>& stop);

} // namespace tx
