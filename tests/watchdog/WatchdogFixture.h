#pragma once
// Helpers of the watchdog tests: events delivered as the window's thread would get them,
// and small file writes.

#include "tests/common/TempDir.h"
#include "watchdog/EventQueue.h"
#include "watchdog/Monitor.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

namespace tx::test {

// A backup job for the watchdog: one source folder, the destination, and extra lines for
// "Global" and for the folder's section "Dir000" (which win over the default BackupMode=1,
// every type, written after them).
inline void WriteWatchJob(const std::string& path, const std::string& source,
                          const std::string& dest, const std::string& global = "",
                          const std::string& dirSection = "") {
    WriteBytes(path, "[Global]\nDestination=" + dest + "\nDestMode=0\nDirCount=1\n" + global +
                         "\n[Dir000]\nSource=" + source + "\n" + dirSection + "\nBackupMode=1\n");
}

} // namespace tx::test

namespace tx::test {

// The window's side of monitoring, recorded.
class RecordingHost : public TMonitorHost {
public:
    void ShowLogLine(const std::string& line) override { Lines.push_back(line); }
    void SaveSettings() override { ++Saves; }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
    bool Logged(const std::string& part) const {
        for (const std::string& line : Lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> Lines;
    std::vector<std::string> Warnings;
    int Saves = 0;
};

} // namespace tx::test
