#pragma once
// How far a run of the engine has come, for a window that shows it: the run writes into
// the record from any of its threads, a reader takes a consistent snapshot at any time.
// The run's code takes a pointer that may be null (nobody watches): the helpers below
// then do nothing.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace tx {

enum class TRunPhase { Starting, Scanning, Copying, Removing, Restoring, Finished };

struct TRunSnapshot {
    std::string JobName;
    std::string LogPath;
    TRunPhase Phase = TRunPhase::Starting;
    bool Restore = false; // a restore run: no totals, files are counted as they are done
    std::string CurrentFile;
    int64_t FilesDone = 0;
    int64_t FilesTotal = 0; // known once the sources are scanned
    int64_t BytesDone = 0;
    int64_t BytesTotal = 0;
    int Errors = 0;
    std::string LastError;
    std::chrono::steady_clock::time_point Started;
    // Set when the run has ended:
    int Copied = 0;
    int Unchanged = 0;
    int Removed = 0;
    int ExitCode = 0;
};

class TRunProgress {
public:
    TRunProgress();

    void Begin(const std::string& jobName, const std::string& logPath);
    void SetPhase(TRunPhase phase);
    void SetCurrentFile(const std::string& path);
    // The files (and their bytes) found to be processed.
    void AddToTotal(int64_t files, int64_t bytes);
    void AddBytes(int64_t bytes);
    // Bytes of the file at 'path' done: it becomes the current file.
    void AddBytesOf(const std::string& path, int64_t bytes);
    void FileDone();
    void AddError(const std::string& text);
    void SetCounts(int copied, int unchanged, int removed);
    // The run has ended with the engine's exit code.
    void Finish(int exitCode);

    TRunSnapshot Snapshot() const;

private:
    mutable std::mutex FMutex;
    TRunSnapshot FState;
};

// Counts one file's bytes into a record while a worker copies it: Reached takes the
// worker's running total (from one thread at a time); Finish counts what is left of the
// file's size and the file itself as done (a file cut short by a stop is not finished).
class TFileBytes {
public:
    TFileBytes(TRunProgress* progress, const std::string& path, int64_t size);

    void Reached(int64_t bytes);
    void Finish();

private:
    TRunProgress* FProgress;
    std::string FPath;
    int64_t FSize;
    int64_t FCounted = 0;
};

} // namespace tx
