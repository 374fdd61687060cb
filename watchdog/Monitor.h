#pragma once
// The watchdog's monitoring: the task list, the change handler, start and stop, the
// one-second tick with its backup moments, the backup runs and the destination warning.
// Everything here runs on the owner's thread (the window's); watchers and backup threads
// reach it through the event queue.

#include "watchdog/EventQueue.h"
#include "watchdog/JobCheck.h"
#include "watchdog/MonTask.h"
#include "watchdog/WatchdogLog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tx {

// What the window does for the monitoring.
class TMonitorHost {
public:
    virtual ~TMonitorHost() = default;
    // A line for the log view (the monitor writes the log file itself).
    virtual void ShowLogLine(const std::string& line) = 0;
    virtual void SaveSettings() = 0;
    // The destination warning.
    virtual void ShowWarning(const std::string& text) = 0;
    // Counts, states or the task list changed.
    virtual void StateChanged() {}
};

class TMonitor {
public:
    TMonitor(TEventQueue& queue, TMonitorHost& host);
    ~TMonitor();
    TMonitor(const TMonitor&) = delete;
    TMonitor& operator=(const TMonitor&) = delete;

    std::vector<std::unique_ptr<TMonTask>> Tasks;
    int FileCount = 0;
    int BuInterval = 1800;
    int TimeCount = -1;
    bool InstantBackup = false;
    bool WriteLog = false;
    TTaskDefaults Defaults;
    std::string LogDir;
    // Caps the folders each watcher watches (0: the system's limit).
    size_t WatchLimit = 0;

    bool Monitoring() const { return FMonitoring; }
    bool BackupRunning() const;
    // A line to the log view and, while it is open, the log file.
    void AddLog(const std::string& line);

    // Checks a task's job and reads its settings (at start-up and before monitoring).
    void CheckTask(TMonTask& task);
    // Starts monitoring with 'interval' seconds between backups (-1: on request only);
    // returns the message to show when nothing starts, else "".
    std::string Start(int interval);
    // Stops the watchers; pending files get a final run, waited for with 'idle' called
    // every 100 ms.
    void Stop(const std::function<void()>& idle);
    // Once a second while monitoring.
    void Tick();
    void BackupRun();
    void CheckWarning(int threshold);
    // The watchers' handlers (public for the window's tests).
    void OnNotify(int id, TWatchAction action, const std::string& name);
    void OnWatchError(int id, int code, const std::string& message);
    // Unchecking clears the pending list and the error count.
    void SetTaskEnabled(TMonTask& task, bool enabled);
    // The task's list line: "01: /folder".
    std::string TaskLine(size_t index) const;

private:
    TMonTask* TaskOf(int id);
    void Queue(TMonTask& task, const std::string& name);
    void Rescan(int id, TMonTask& task);
    void StartBackup(size_t index, TMonTask& task);
    void BackupFinished(TMonTask& task);
    std::string StampedError(int id, const std::string& text) const;

    TEventQueue& FQueue;
    TMonitorHost& FHost;
    TWatchdogLog FLog;
    bool FMonitoring = false;
    // Cleared when the monitor goes, so that a backup thread's late events are dropped.
    std::shared_ptr<bool> FLive = std::make_shared<bool>(true);
};

} // namespace tx
