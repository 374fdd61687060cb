#pragma once
// Hands events from worker threads to the thread that owns the watchdog's state (the
// window's thread), in the order they were posted. The owner runs them with Deliver; a
// wake-up hook tells it that something is waiting (the window posts itself a call, a test
// waits with WaitFor).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tx {

class TEventQueue {
public:
    using TEvent = std::function<void()>;

    // Called from the posting thread when an event arrives on an empty queue.
    void SetWake(std::function<void()> wake);
    // Any thread.
    void Post(TEvent event);
    // Runs the events posted so far (and those they post) on the calling thread; returns
    // how many ran.
    size_t Deliver();
    // Blocks until an event is waiting or the time is up; true when one is waiting.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<TEvent> events_;
    std::function<void()> wake_;
};

} // namespace tx
