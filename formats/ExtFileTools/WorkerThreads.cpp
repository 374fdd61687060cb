#include "formats/ExtFileTools/WorkerThreads.h"

#include "platform/SpinWait.h"

#include <thread>

namespace tx::Internal {

void TJobEnd::Signal() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    ended_.notify_all();
}

void TJobEnd::Wait() {
    // A job that reported its result is about to end: look for a moment before sleeping.
    if (SpinUntil([this] { return signalled_.load(); }, kHandOverSpin))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return signalled_.load(); });
}

bool TJobEnd::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return signalled_.load(); });
}

TWorkerThreads& TWorkerThreads::Instance() {
    static auto* threads = new TWorkerThreads;
    return *threads;
}

void TWorkerThreads::Run(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    queued_ = jobs_.size();
    // Every queued job needs a thread of its own: an idle thread that has not taken its
    // job yet may already be promised to an earlier one.
    if (idle_ >= jobs_.size()) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    try {
        std::thread([this] { Serve(); }).detach();
    } catch (...) {
        jobs_.pop_back();
        queued_ = jobs_.size();
        throw;
    }
}

void TWorkerThreads::Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        if (jobs_.empty()) {
            lock.unlock();
            SpinUntil([this] { return queued_.load() > 0; }, kHandOverSpin);
            lock.lock();
            wake_.wait(lock, [this] { return !jobs_.empty(); });
        }
        --idle_;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        queued_ = jobs_.size();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

} // namespace tx::Internal
