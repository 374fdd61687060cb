#pragma once
// What the engine remembers in a backup's destination between runs, in "$TimeStamp.txu":
// when the last full run and the last run of any mode started. Differential runs copy
// what changed since the last full run, incremental runs what changed since the last run.

#include <cstdint>
#include <string>

namespace tx {

constexpr const char* kStateFileName = "$TimeStamp.txu";

struct TBackupState {
    int64_t LastFull = 0; // Unix seconds; 0 when there was none
    int64_t LastRun = 0;
};

TBackupState ReadBackupState(const std::string& destRoot);
// 0 or the errno of the failed write.
int WriteBackupState(const std::string& destRoot, const TBackupState& state);

} // namespace tx
