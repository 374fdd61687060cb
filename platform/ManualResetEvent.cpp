/*
 * A flag guarded by a mutex with a condition variable. Set wakes all waiters and Reset only clears
 * the flag. Wait tests the flag in its predicate, which covers spurious wakeups and a Set that
 * came before the Wait.
 */
#include "platform/ManualResetEvent.h"

namespace tx {

void TManualResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    // Notifying after the lock is released spares woken threads from blocking on the mutex again.
    changed_.notify_all();
}

void TManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool TManualResetEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

void TManualResetEvent::Wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

} // namespace tx
