#pragma once
// One run of a backup job: scans the sources, decides by the run mode which files to
// copy, stores them (in parallel where the form allows), synchronises the destination,
// and records the run in the destination's state file.

#include "engine/EngineLog.h"
#include "engine/EngineOptions.h"
#include "engine/JobSpec.h"
#include "engine/RunProgress.h"

#include <atomic>
#include <string>

namespace tx {

struct TBackupRun {
    const TBackupJobSpec& Job;
    TRunMode Mode = TRunMode::Normal;
    bool Slow = false;
    std::string DestRoot; // the job's destination, expanded: holds the state file
    std::string RunRoot;  // where this run writes: DestRoot, or the "backupdir" folder
    TEngineLog& Log;
    const std::atomic<bool>& Stop;
    TRunProgress* Progress = nullptr; // how far the run has come, for a status window
};

// The engine's exit code: 0 success, 3 a source folder was missing, 4 errors, 5 stopped.
int RunBackup(const TBackupRun& run);

// A folder below another source that exists holds nothing to copy while it is missing
// (a profile without calendar data, say); it is no error.
bool BelowExistingSource(const TBackupJobSpec& job, const std::string& dir);

// Two file times (Unix seconds) count as equal when they differ by at most 'span'
// seconds, or, with 'ignoreDst', by one hour give or take 'span'.
bool SameFileTime(int64_t a, int64_t b, int span, bool ignoreDst);

} // namespace tx
