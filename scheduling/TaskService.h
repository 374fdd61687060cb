#pragma once
// The scheduler service behind the wrapper classes: the store of task definitions (Task
// Scheduler XML) and run states below $XDG_DATA_HOME, and the backend that makes enabled
// tasks fire: systemd user timers where a user manager answers, else lines of the user's
// crontab. Every systemctl and crontab call goes through the command runner
// (SchedCommandRunner.h).

#include "formats/FileTimes.h"
#include "scheduling/TaskDefinition.h"

#include <memory>
#include <string>
#include <vector>

namespace tx {

enum TSchedulerBackend { sbNone, sbSystemd, sbCrontab };

struct TTaskServiceConfig {
    std::string StoreDir; // "": $XDG_DATA_HOME/Tresorix6/Tasks
    std::string UnitDir;  // "": $XDG_CONFIG_HOME/systemd/user
    std::string Wrapper;  // "": tresorix-task beside the running program, else on PATH
};

// What the store knows of a task's runs.
struct TTaskRunInfo {
    TWinTaskStatus Status = tsUnknown;
    TDateTime LastRunTime = 0;
    int32_t LastResult = kSchedTaskHasNotRun;
    int NumberOfMissedRuns = 0;
    TDateTime NextRunTime = 0;
};

class TTaskService {
public:
    explicit TTaskService(TTaskServiceConfig config = {});

    // Chooses the backend: systemd when `systemctl --user is-system-running` answers,
    // else crontab when `crontab -l` works; else kSchedServiceNotRunning.
    HResult Connect();
    TSchedulerBackend Backend() const { return FBackend; }
    // Makes the backend fixed (for tests and for the wrapper, which needs none).
    void SetBackend(TSchedulerBackend backend) { FBackend = backend; }
    // "systemd user timers", "crontab" (translated) or "".
    std::string BackendName() const;
    const TTaskServiceConfig& Config() const { return FConfig; }

    // The names of the stored tasks in name order (ignoring case).
    HResult TaskNames(std::vector<std::string>& names) const;
    // The stored name of a task looked up ignoring case; "" when none.
    std::string FindTask(const std::string& name) const;
    HResult ReadTask(const std::string& name, TTaskDefinition& definition) const;
    HResult ReadTaskXml(const std::string& name, std::string& xml) const;
    // Stores the definition (creating or replacing) and installs or removes the task's
    // timer after its Enabled setting. storedName receives the name used (an existing
    // task's spelling wins).
    HResult Register(const std::string& name, const TTaskDefinition& definition,
                     std::string& storedName);
    HResult Delete(const std::string& name);
    HResult SetEnabled(const std::string& name, bool enabled);
    HResult Run(const std::string& name);
    HResult Stop(const std::string& name);
    TTaskRunInfo RunInfo(const std::string& name) const;

    // The text of the last failure (what systemctl, crontab or the XML reader said).
    const std::string& LastDetail() const { return FDetail; }

private:
    HResult Fail(HResult code, const std::string& detail) const;
    HResult Install(const std::string& name, const TTaskDefinition& definition);
    HResult InstallUnits(const std::string& name, const TTaskDefinition& definition);
    HResult RemoveUnits(const std::string& name);
    HResult InstallCronLine(const std::string& name, const TTaskDefinition& definition);
    HResult Systemctl(const std::vector<std::string>& arguments) const;

    TTaskServiceConfig FConfig;
    TSchedulerBackend FBackend = sbNone;
    mutable std::string FDetail;
};

// The folder of the store, of the user's systemd units, and the wrapper program
// (after the config's choices and the environment).
std::string TaskStoreDir(const TTaskServiceConfig& config);
std::string TaskUnitDir(const TTaskServiceConfig& config);
std::string TaskWrapperPath(const TTaskServiceConfig& config);

// The factory of the local service object.
namespace CoTaskScheduler_ {
std::shared_ptr<TTaskService> Create();
}

} // namespace tx
