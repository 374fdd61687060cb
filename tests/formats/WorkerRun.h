#pragma once
// Runs a transfer worker the way the programs do: start it, poll Done, read the code.

#include "formats/ExtFileTools/CopyThread.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tx::test {

// Polls every millisecond; fails the test instead of hanging when the worker never ends.
inline uint32_t RunWorker(TCopyThread& worker,
                          std::chrono::seconds limit = std::chrono::seconds(120)) {
    worker.Start();
    auto end = std::chrono::steady_clock::now() + limit;
    while (!worker.Done()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "worker did not finish";
            worker.CancelThread();
            worker.SetPaused(false);
            worker.WaitFor();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return worker.ErrorCode();
}

} // namespace tx::test
