#pragma once
// A restore job: copies a backup folder (or one archive, or per-folder archives) back
// into a destination folder, expanding gzip copies, decrypting encrypted copies and
// extracting zip copies as it goes, with the same code the restore program uses. The
// job's password is checked before anything is touched; the files are restored into a
// staging folder and put in place (the destination cleared first when the job asks)
// only when the whole run succeeded, so a failed run leaves the destination as it was.

#include "engine/EngineLog.h"
#include "engine/JobSpec.h"

#include <atomic>

namespace tx {

class TRunProgress;

// The engine's exit code for the run. 'progress' (may be null) hears of each file.
int RunRestore(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop,
               TRunProgress* progress = nullptr);

} // namespace tx
