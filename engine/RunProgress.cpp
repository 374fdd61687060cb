/*
 * Keeps the progress of one engine run in a single record guarded by one mutex: each setter locks,
 * changes fields of the record and unlocks, and Snapshot copies the whole record under the same
 * lock, so a reader in another thread never sees half an update. TFileBytes sits between a worker
 * and the record and turns the worker's running byte total for one file into increments.
 */
#include "engine/RunProgress.h"

#include <algorithm>

namespace tx {

TRunProgress::TRunProgress() {
    // Elapsed time counts from the creation of the record, not from Begin.
    FState.Started = std::chrono::steady_clock::now();
}

void TRunProgress::Begin(const std::string& jobName, const std::string& logPath) {
    std::lock_guard lock(FMutex);
    FState.JobName = jobName;
    FState.LogPath = logPath;
}

void TRunProgress::SetPhase(TRunPhase phase) {
    std::lock_guard lock(FMutex);
    FState.Phase = phase;
    FState.CurrentFile.clear();
    // The restore flag sticks: once a Restoring phase was set, later phases such as Finished leave
    // it true.
    FState.Restore = FState.Restore || phase == TRunPhase::Restoring;
}

void TRunProgress::SetCurrentFile(const std::string& path) {
    std::lock_guard lock(FMutex);
    FState.CurrentFile = path;
}

void TRunProgress::AddToTotal(int64_t files, int64_t bytes) {
    std::lock_guard lock(FMutex);
    FState.FilesTotal += files;
    FState.BytesTotal += bytes;
}

void TRunProgress::AddBytes(int64_t bytes) {
    std::lock_guard lock(FMutex);
    FState.BytesDone += bytes;
}

void TRunProgress::AddBytesOf(const std::string& path, int64_t bytes) {
    std::lock_guard lock(FMutex);
    FState.BytesDone += bytes;
    // Bytes and file name change under one lock, so a snapshot does not pair the new bytes with an
    // older file name.
    FState.CurrentFile = path;
}

void TRunProgress::FileDone() {
    std::lock_guard lock(FMutex);
    ++FState.FilesDone;
}

void TRunProgress::AddError(const std::string& text) {
    std::lock_guard lock(FMutex);
    ++FState.Errors;
    FState.LastError = text;
}

void TRunProgress::SetCounts(int copied, int unchanged, int removed) {
    std::lock_guard lock(FMutex);
    FState.Copied = copied;
    FState.Unchanged = unchanged;
    FState.Removed = removed;
}

void TRunProgress::Finish(int exitCode) {
    std::lock_guard lock(FMutex);
    FState.ExitCode = exitCode;
    FState.Phase = TRunPhase::Finished;
    FState.CurrentFile.clear();
}

TRunSnapshot TRunProgress::Snapshot() const {
    std::lock_guard lock(FMutex);
    return FState;
}

TFileBytes::TFileBytes(TRunProgress* progress, const std::string& path, int64_t size)
    : FProgress(progress), FPath(path), FSize(size) {
    if (FProgress)
        FProgress->SetCurrentFile(path);
}

void TFileBytes::Reached(int64_t bytes) {
    // Clamped to the file's size and counted only when it grows: with size 100, Reached(40) adds
    // 40, Reached(30) adds nothing, Reached(150) adds 60.
    bytes = std::min(bytes, FSize);
    if (!FProgress || bytes <= FCounted)
        return;
    FProgress->AddBytesOf(FPath, bytes - FCounted);
    FCounted = bytes;
}

void TFileBytes::Finish() {
    if (!FProgress)
        return;
    // Adds whatever of the size was not yet counted, the whole size when Reached never ran.
    FProgress->AddBytes(FSize - FCounted);
    FCounted = FSize;
    FProgress->FileDone();
}

} // namespace tx
