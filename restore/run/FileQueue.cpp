/*
 * Copies queued files into their temporary part files on up to two threads while the caller keeps
 * pushing more, and hands the finished copies back strictly in push order. All entries sit in one
 * deque under the mutex: the first started_ of them have been taken by a copier or by the caller,
 * and the rest wait. Push gathers new entries in pushed_, and Flush moves them into the deque.
 * Flush and Pop let the caller copy files itself when the copiers lag. The destructor stops the
 * threads once they finish the file in hand.
 */
#include "restore/run/FileQueue.h"

#include "formats/ExtFileTools/CopyThread.h"

#include <system_error>

namespace tx::Internal {

namespace {

constexpr size_t kBufferSize = 524288;

} // namespace

TFileQueue::~TFileQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copiers check stop_ before taking another entry, so entries not yet started stay
        // uncopied and join waits only for copies in progress.
        stop_ = true;
    }
    copierWake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void TFileQueue::StartCopiers() {
    // Push calls this only while no thread exists. A partly made pool is never topped up, but a
    // pool that failed entirely is tried again on each later Push.
    try {
        while (threads_.size() < kCopiers)
            threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
        // Fewer threads: the files are copied by those there are, or below by the run.
    }
}

void TFileQueue::Push(TQueuedFile file) {
    auto entry = std::make_unique<TEntry>(TEntry{std::move(file)});
    if (threads_.empty())
        StartCopiers();
    // Here the file is copied at once and queued as finished. started_ rises with it so NotStarted
    // stays zero, and copied_ is bumped so that a Pop without wait notices it.
    if (threads_.empty()) {
        entry->File.Code = Copy(entry->File);
        entry->Copied = true;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(std::move(entry));
        ++started_;
        copied_.fetch_add(1, std::memory_order_release);
        return;
    }
    pushed_.push_back(std::move(entry));
    // Handing files over kWake at a time takes the lock and wakes the copiers once per batch
    // rather than once per file.
    if (pushed_.size() >= kWake)
        Flush();
}

void TFileQueue::Flush() {
    if (pushed_.empty())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Threads that fall behind (the processors busy elsewhere) are helped, not waited for.
    while (NotStarted() >= kBacklog)
        CopyNext(lock);
    for (std::unique_ptr<TEntry>& entry : pushed_)
        entries_.push_back(std::move(entry));
    pushed_.clear();
    // Busy copiers find the new entries when they loop, so only idle ones need waking.
    if (idleCopiers_ > 0)
        copierWake_.notify_all();
}

bool TFileQueue::Pop(TQueuedFile& file, bool wait) {
    // Flushing first matters: otherwise the next file could still sit in pushed_ and Pop would
    // report that nothing is waiting.
    if (wait)
        Flush();
    else if (copied_.load(std::memory_order_acquire) == copiedSeen_)
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    while (wait && !entries_.empty() && !entries_.front()->Copied) {
        // A thread is copying the front, so the run copies a later file meanwhile instead of
        // waiting.
        if (NotStarted() > 0) {
            CopyNext(lock);
            continue;
        }
        runWaits_ = true;
        // runWaits_ makes the copiers signal runWake_ once the front is finished.
        runWake_.wait(lock, [this] { return entries_.front()->Copied; });
        runWaits_ = false;
    }
    if (entries_.empty() || !entries_.front()->Copied) {
        // A relaxed load is enough here, because every increment of copied_ also happens under
        // this mutex.
        copiedSeen_ = copied_.load(std::memory_order_relaxed);
        return false;
    }
    file = std::move(entries_.front()->File);
    entries_.pop_front();
    // The front is always among the started entries, so removing it lowers started_ by one.
    --started_;
    return true;
}

void TFileQueue::Drop() {
    // Declared before the lock, so the dropped entries and their part files are destroyed after
    // the mutex is released.
    std::deque<std::unique_ptr<TEntry>> dropped;
    pushed_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // Only entries past started_ are dropped. Entries being copied stay, so CopyNext's reference
    // still points at a live entry and the copy can still be popped.
    auto first = entries_.begin() + static_cast<std::ptrdiff_t>(started_);
    dropped.assign(std::make_move_iterator(first), std::make_move_iterator(entries_.end()));
    entries_.erase(first, entries_.end());
}

void TFileQueue::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!stop_ && NotStarted() == 0) {
            ++idleCopiers_;
            copierWake_.wait(lock, [this] { return stop_ || NotStarted() > 0; });
            --idleCopiers_;
        }
        if (stop_)
            return;
        CopyNext(lock);
        if (runWaits_ && entries_.front()->Copied)
            runWake_.notify_one();
    }
}

void TFileQueue::CopyNext(std::unique_lock<std::mutex>& lock) {
    // The index is taken and advanced under the lock, so each entry is copied by exactly one
    // thread. TEntry lives on the heap, so the reference outlives changes to the deque while the
    // lock is released.
    TEntry& entry = *entries_[started_++];
    lock.unlock();
    uint32_t code = Copy(entry.File);
    lock.lock();
    entry.File.Code = code;
    entry.Copied = true;
    copied_.fetch_add(1, std::memory_order_release);
}

uint32_t TFileQueue::Copy(TQueuedFile& file) const {
    // A part file that reports an error returns that code and nothing is copied.
    if (uint32_t code = file.Part->Error())
        return code;
    TCopyThread worker(file.Source, file.Part->Name(), kBufferSize);
    worker.SetCopyCreationTime(options_.CopyCreationTime);
    worker.SetOverwrite(true);
    worker.SetResetArchiveBit(options_.ResetArchive);
    // The copy writes through the handle that the part file already holds.
    worker.SetDestHandle(file.Part->TakeHandle());
    worker.RunHere();
    return worker.ErrorCode();
}

} // namespace tx::Internal
