#pragma once
// A short busy wait for something another thread is about to do. Where a thread hands
// small pieces of work to another and back, waking a sleeping thread costs more than the
// piece itself (most of all on a virtual machine); a waiter that looks again for some
// microseconds before it sleeps saves both wake-ups. It yields its core between looks so
// that the thread it waits for runs even on the same core.

#include <chrono>
#include <thread>

namespace tx {

// How long a hand-over between two threads is waited for before the waiter sleeps.
constexpr std::chrono::microseconds kHandOverSpin{100};

// Looks at ready() until it holds (true) or the time is up (false).
template <typename Ready> bool SpinUntil(Ready&& ready, std::chrono::microseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace tx
