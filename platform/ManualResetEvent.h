#pragma once
// A manual-reset event: once set it stays signalled, releasing every waiter, until it
// is reset. Workers use one as their pause event: the window resets it to pause and
// sets it to resume; the worker waits on it before each buffer.

#include <condition_variable>
#include <mutex>

namespace tx {

class TManualResetEvent {
public:
    explicit TManualResetEvent(bool initiallySet = true) : set_(initiallySet) {}
    TManualResetEvent(const TManualResetEvent&) = delete;
    TManualResetEvent& operator=(const TManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Blocks until the event is set (returns at once when it already is).
    void Wait() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_;
};

} // namespace tx
