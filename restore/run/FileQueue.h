#pragma once
// Small plain files of a run, each copied into the temporary file the run has made beside
// its destination, on two threads of their own while the run prepares the next ones. The
// run alone makes and renames files in the destination folders (two threads changing one
// folder at once only wait for each other). It takes the copies back in the order it
// handed them over and shows, logs, renames into place and counts each as if it had
// restored it itself: a file's name appears only once the files before it are in place,
// and a stopped run renames none of the copies it has not yet taken back.

#include "restore/run/PartFile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tx::Internal {

// Stored files up to this size are restored on the run's thread or through the queue: it
// takes about a millisecond, less than the hand-over to a worker thread of their own.
constexpr int64_t kSmallStoredFile = 1 << 20;

struct TQueuedFile {
    std::string Source;
    std::shared_ptr<const int> Folder; // keeps Part's folder open; before Part
    std::unique_ptr<TPartFile> Part;   // made by the run; removed unless committed
    uint32_t Code = 0;                 // 0 or the transfer error code, once copied
    // For the run: what it shows, logs and counts of the file.
    std::string Shown, LogLine;
    int Progress = 0;
    int64_t Size = 0;
};

// The copy options of the run's workers.
struct TQueueOptions {
    bool CopyCreationTime = false;
    bool ResetArchive = false;
};

class TFileQueue {
public:
    explicit TFileQueue(TQueueOptions options) : options_(options) {}
    // Drops what has not been started and waits for the file being copied.
    ~TFileQueue();
    TFileQueue(const TFileQueue&) = delete;
    TFileQueue& operator=(const TFileQueue&) = delete;

    // Hands a file over (to the threads kWake at a time); copies files itself while the
    // threads are behind. The threads start with the first file.
    void Push(TQueuedFile file);
    // The next file in order once it is finished; with wait, waits for it. False when
    // none is waiting (or, without wait, the next is not finished yet).
    bool Pop(TQueuedFile& file, bool wait);
    // Drops the files not yet started; the one being copied is finished and can still be
    // taken back.
    void Drop();

private:
    struct TEntry {
        TQueuedFile File;
        bool Copied = false;
    };
    void Run();
    uint32_t Copy(TQueuedFile& file) const;
    void StartCopiers();
    size_t NotStarted() const { return entries_.size() - started_; }
    // Hands the files pushed since the last time to the threads.
    void Flush();
    // Copies the first file not yet started, without the lock meanwhile.
    void CopyNext(std::unique_lock<std::mutex>& lock);

    // Either side takes the lock and is woken only now and then, not for each file: the
    // files go to the threads kWake at a time, the run looks for copied files only when a
    // thread has copied one since it last looked. Where kBacklog files wait, or the
    // run waits for a file not yet started, the run copies files itself.
    static constexpr size_t kCopiers = 2;
    static constexpr size_t kBacklog = 64;
    static constexpr size_t kWake = 16;
    const TQueueOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable copierWake_, runWake_;
    std::deque<std::unique_ptr<TEntry>> entries_; // in order: copied or being copied first
    size_t started_ = 0;                          // entries_ handed to a copying thread
    size_t idleCopiers_ = 0;
    bool runWaits_ = false; // the run waits for the first file
    bool stop_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::unique_ptr<TEntry>> pushed_; // the run's, not yet handed over
    std::atomic<size_t> copied_{0};               // files copied so far
    size_t copiedSeen_ = 0;                       // copied_ when the run last looked
};

} // namespace tx::Internal
