#pragma once
// A restore job: copies a backup folder back into a destination folder, expanding gzip
// copies, decrypting encrypted copies and extracting zip copies as it goes, with the
// same code the restore program uses.

#include "engine/EngineLog.h"
#include "engine/JobSpec.h"

#include <atomic>

namespace tx {

// The engine's exit code for the run.
int RunRestore(const TRestoreJobSpec& job, TEngineLog& log, const std::atomic<bool>& stop);

} // namespace tx
