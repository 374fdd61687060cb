/*
 * Protects a deque of closures with a mutex. Post appends an event and wakes waiters, Deliver pops
 * events and runs them one at a time with the mutex released, and WaitFor blocks on the condition
 * variable.
 */
#include "watchdog/EventQueue.h"

namespace tx {

void TEventQueue::SetWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void TEventQueue::Post(TEvent event) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        // The wake hook fires only when the queue goes from empty to one event, and it runs
        // outside the lock, so it may itself post or lock.
        if (events_.size() == 1)
            wake = wake_;
    }
    posted_.notify_all();
    if (wake)
        wake();
}

size_t TEventQueue::Deliver() {
    size_t count = 0;
    for (;;) {
        TEvent event;
        {
            std::lock_guard lock(mutex_);
            if (events_.empty())
                return count;
            event = std::move(events_.front());
            events_.pop_front();
        }
        // The event runs unlocked, so it can Post; anything it posts runs in this same Deliver
        // call.
        event();
        ++count;
    }
}

bool TEventQueue::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}

} // namespace tx
