#pragma once
// The threads that transfer workers run on. A finished worker's thread waits for the next
// worker instead of ending, so a run of many small files does not start a thread (and a
// fresh heap arena) for each file; a new thread is started only when none is idle, so
// workers never wait for one another. A thread that has finished looks for the next job
// for a moment before it sleeps. Idle threads stay until the program ends.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tx::Internal {

// The end of one job, shared by the job and those who wait for it: the job signals it as
// its last step, and may still do so after the waiter has returned and freed the object
// the job worked on.
class TJobEnd {
public:
    void Signal();
    // Blocks until signalled.
    void Wait();
    // Blocks until signalled or the time is up; true when signalled.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::atomic<bool> signalled_{false}; // written under mutex_, read without it while spinning
};

class TWorkerThreads {
public:
    // Never destroyed: idle threads wait on it while the program exits.
    static TWorkerThreads& Instance();

    TWorkerThreads() = default;
    TWorkerThreads(const TWorkerThreads&) = delete;
    TWorkerThreads& operator=(const TWorkerThreads&) = delete;

    // Runs the job on an idle thread, or on a new one when none is idle (raising
    // std::system_error, with the job not run, when no thread can be started). The job
    // must not throw.
    void Run(std::function<void()> job);

private:
    [[noreturn]] void Serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<size_t> queued_{0}; // jobs_.size(), written under mutex_
    size_t idle_ = 0;               // threads looking for a job or waiting for one
};

} // namespace tx::Internal
