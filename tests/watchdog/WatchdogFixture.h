#pragma once
// Helpers of the watchdog tests: events delivered as the window's thread would get them,
// and small file writes.

#include "tests/common/TempDir.h"
#include "watchdog/EventQueue.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tx::test {

// Delivers queued events until 'done' holds or 'seconds' pass; returns 'done()'.
inline bool DeliverUntil(TEventQueue& queue, const std::function<bool()>& done,
                         double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < end) {
        queue.WaitFor(std::chrono::milliseconds(20));
        queue.Deliver();
    }
    return done();
}

// Delivers events until none has come for 'quietMs'.
inline void DeliverUntilQuiet(TEventQueue& queue, int quietMs = 300) {
    while (queue.WaitFor(std::chrono::milliseconds(quietMs)))
        queue.Deliver();
}

inline void MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
}

} // namespace tx::test
