#pragma once
// Transfer workers that wake the waiting run as soon as they have finished, so that the
// run neither sleeps past the end of a small file nor stops handling window events.

#include "formats/ExtFileTools/CopyThread.h"
#include "platform/SpinWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace tx::Internal {

class TDoneSignal {
public:
    void Notify() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
    }
    // True once notified; false when the timeout passed first. A small file's worker
    // ends within microseconds: it is looked for a moment before the caller sleeps.
    bool WaitFor(std::chrono::milliseconds timeout) {
        if (SpinUntil([this] { return done_.load(); }, kHandOverSpin))
            return true;
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return done_.load(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> done_{false}; // written under mutex_, read without it while spinning
};

// Worker (a TCopyThread) that notifies its signal after it has become Done.
template <typename Worker> class TSignallingWorker : public Worker {
public:
    template <typename... Args>
    explicit TSignallingWorker(std::shared_ptr<TDoneSignal> signal, Args&&... args)
        : Worker(std::forward<Args>(args)...), signal_(std::move(signal)) {}

protected:
    void FinishThread(uint32_t code) override {
        // Once Done the worker may be freed (its destructor still joins this thread):
        // only the local copy of the signal is used afterwards.
        std::shared_ptr<TDoneSignal> signal = signal_;
        Worker::FinishThread(code);
        signal->Notify();
    }

private:
    std::shared_ptr<TDoneSignal> signal_;
};

} // namespace tx::Internal
