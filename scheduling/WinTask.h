#pragma once
// The object layer over the scheduler service: the scheduler connection, a task folder,
// its registered tasks and their definitions. Only the connection steps and the folder
// operations turn failures into codes; property access and task operations raise
// ETaskSchedulerError. Every Refresh replaces the wrappers below it: look tasks up again
// by name afterwards.

#include "scheduling/TaskService.h"
#include "scheduling/WinTaskDefinition.h"

#include <memory>
#include <string>
#include <vector>

namespace tx {

class TWinTaskSubFolder {
public:
    TWinTaskSubFolder(std::string name, std::string path)
        : FName(std::move(name)), FPath(std::move(path)) {}
    const std::string& Name() const { return FName; }
    const std::string& Path() const { return FPath; }

private:
    std::string FName, FPath;
};

class TWinRegisteredTask {
public:
    // Reads the task's definition from the service (throws ETaskSchedulerError).
    TWinRegisteredTask(std::shared_ptr<TTaskService> service, const std::string& taskName);

    const std::string& TaskName() const { return FTaskName; }
    int TaskIndex() const { return FIndex; }
    void SetTaskIndex(int index) { FIndex = index; }
    TWinTask& Definition() { return *FTask; }

    bool Enabled() const;
    void SetEnabled(bool value);
    TWinTaskStatus Status() const;
    std::string StatusAsString() const;
    TDateTime LastRunTime() const;
    TDateTime NextRunTime() const;
    std::string LastRunTimeAsString() const;
    std::string NextRunTimeAsString() const;
    // The exit code of the last run, or a code of the service (kSchedTaskHasNotRun,
    // kSchedTaskRunning, a failure to start).
    int32_t LastResult() const;
    int NumberOfMissedRuns() const;
    // The task's path ("\" and its name).
    std::string Path() const;
    std::string Xml() const;

    void Run();
    void Stop();
    // Reloads the definition's triggers and actions.
    void Refresh();
    int IndexOfApp(const std::string& appFilter) { return FTask->IndexOfApp(appFilter); }

private:
    std::shared_ptr<TTaskService> pRegisteredTask;
    std::string FTaskName;
    int FIndex = -1;
    std::unique_ptr<TWinTask> FTask;
};

class TWinTaskFolder {
public:
    TWinTaskFolder(std::shared_ptr<TTaskService> service, std::string path);

    // Lists the tasks in name order (hidden ones left out). A definition that cannot be
    // read is left out too; the first such failure is the result and stays in ErrorCode
    // and ErrorMessage.
    HResult Refresh();
    uint32_t ErrorCode() const { return FErrorCode; }
    const std::string& ErrorMessage() const { return FErrMsg; }
    std::string FolderName() const;
    const std::string& FolderPath() const { return FPath; }
    int FolderCount() const { return static_cast<int>(FFolders.size()); }
    int NumberOfTasks() const { return static_cast<int>(FTasks.size()); }
    int TaskCount() const { return NumberOfTasks(); }
    TWinRegisteredTask& Tasks(int index) { return *FTasks.at(index); }
    TWinTaskSubFolder& Folders(int index) { return *FFolders.at(index); }

    // First task whose name equals taskName ignoring case, else -1.
    int IndexOfTask(const std::string& taskName) const;
    int IndexOfFolder(const std::string& folderName) const;
    bool DeleteTask(const std::string& taskName);
    // Stores the definition under taskName (create or update) and installs its timer;
    // returns IndexOfTask(taskName) after a refresh, -1 on failure (see ErrorCode). The
    // user name and password are not used on this system.
    int RegisterTask(const std::string& taskName, TWinTask& task, const std::string& username,
                     const std::string& password);
    // Sub-folders are not kept on this system: both fail with kSchedNotImplemented.
    int CreateFolder(const std::string& name);
    bool DeleteFolder(const std::string& name);

private:
    void SetError(HResult code, const std::string& detail);

    std::shared_ptr<TTaskService> pRootFolder;
    std::string FPath;
    std::vector<std::unique_ptr<TWinRegisteredTask>> FTasks;
    std::vector<std::unique_ptr<TWinTaskSubFolder>> FFolders;
    std::string FErrMsg;
    uint32_t FErrorCode = 0;
};

class TWinTaskScheduler {
public:
    // Connects to the local service (CoTaskScheduler_::Create) or to the given one.
    TWinTaskScheduler();
    explicit TWinTaskScheduler(std::shared_ptr<TTaskService> service);

    // Connects and refreshes; the first negative result.
    HResult Init();
    HResult Refresh();
    std::unique_ptr<TWinTask> NewTask();
    // True when a scheduler backend answers.
    static bool IsRunning();

    const std::string& Path() const { return FFolder; }
    void SetPath(const std::string& path);
    TWinTaskFolder* TaskFolder() { return FTaskFolder.get(); }
    HResult Result() const { return FResult; }
    TTaskService& Service() { return *pService; }

private:
    std::shared_ptr<TTaskService> pService;
    std::string FFolder = "\\";
    std::unique_ptr<TWinTaskFolder> FTaskFolder;
    HResult FResult = kSchedOk;
};

// Run once at program start: makes the scheduler and returns its status
// (kSchedServiceNotRunning when neither systemd nor cron is there).
HResult StartTaskScheduler(std::unique_ptr<TWinTaskScheduler>& scheduler);

// The message for a start status that is not usable.
std::string TaskSchedulerErrorText(HResult code);

// "Status: ...\r\nLast run time: ...\r\nNext run time: ..." of a task.
std::string TaskStatusText(const TWinRegisteredTask& task);

} // namespace tx
