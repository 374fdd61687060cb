/*
 * Puts three objects over one shared task service. The scheduler owns the service and one folder.
 * The folder builds a registered-task wrapper for each readable, visible task. Each registered
 * task holds a TWinTask over its own definition, read from the service. StartTaskScheduler
 * connects and Init refreshes. Every folder Refresh throws away the task wrappers and builds them
 * again, so pointers and references taken before a refresh must not be kept.
 */
#include "scheduling/WinTask.h"

#include "formats/SafeFormat.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskXml.h"

namespace tx {

namespace {

// Raises the service's failure with its detail (read after the operation has run).
void Check(const TTaskService& service, HResult code) {
    CheckSched(code, service.LastDetail());
}

} // namespace

TWinRegisteredTask::TWinRegisteredTask(std::shared_ptr<TTaskService> service,
                                       const std::string& taskName)
    : pRegisteredTask(std::move(service)), FTaskName(taskName) {
    // The definition is shared, so the TWinTask built below and every later reload work on the
    // same object. A failed read throws here, before FTask exists, and that is how the folder's
    // Refresh skips an unreadable task.
    auto definition = std::make_shared<TTaskDefinition>();
    Check(*pRegisteredTask, pRegisteredTask->ReadTask(FTaskName, *definition));
    FTask = std::make_unique<TWinTask>(definition);
}

bool TWinRegisteredTask::Enabled() const {
    // Comes from the live run information, not from the stored definition, so each call queries
    // the service.
    return Status() != tsDisabled;
}

void TWinRegisteredTask::SetEnabled(bool value) {
    Check(*pRegisteredTask, pRegisteredTask->SetEnabled(FTaskName, value));
    Refresh();
}

TWinTaskStatus TWinRegisteredTask::Status() const {
    // Each run-info property below asks the service again, so several reads (as in TaskStatusText)
    // may come from different moments.
    return pRegisteredTask->RunInfo(FTaskName).Status;
}

std::string TWinRegisteredTask::StatusAsString() const {
    return StatusText(Status());
}

TDateTime TWinRegisteredTask::LastRunTime() const {
    return pRegisteredTask->RunInfo(FTaskName).LastRunTime;
}

TDateTime TWinRegisteredTask::NextRunTime() const {
    return pRegisteredTask->RunInfo(FTaskName).NextRunTime;
}

std::string TWinRegisteredTask::LastRunTimeAsString() const {
    return StoredDateTimeText(LastRunTime());
}

std::string TWinRegisteredTask::NextRunTimeAsString() const {
    return StoredDateTimeText(NextRunTime());
}

int32_t TWinRegisteredTask::LastResult() const {
    return pRegisteredTask->RunInfo(FTaskName).LastResult;
}

int TWinRegisteredTask::NumberOfMissedRuns() const {
    return pRegisteredTask->RunInfo(FTaskName).NumberOfMissedRuns;
}

std::string TWinRegisteredTask::Path() const {
    return DequotePath("\\" + FTaskName);
}

std::string TWinRegisteredTask::Xml() const {
    std::string xml;
    Check(*pRegisteredTask, pRegisteredTask->ReadTaskXml(FTaskName, xml));
    return xml;
}

void TWinRegisteredTask::Run() {
    Check(*pRegisteredTask, pRegisteredTask->Run(FTaskName));
}

void TWinRegisteredTask::Stop() {
    Check(*pRegisteredTask, pRegisteredTask->Stop(FTaskName));
}

void TWinRegisteredTask::Refresh() {
    TTaskDefinition fresh;
    Check(*pRegisteredTask, pRegisteredTask->ReadTask(FTaskName, fresh));
    TWinTask& task = *FTask;
    // The selection survives the reload only if its index still exists. With SelectedAction 2 and
    // a reloaded definition of two actions, 2 < 2 fails and the selection becomes -1. SetXmlText
    // assigns into the existing definition object, so the settings wrappers that point into it
    // stay valid.
    const int selected = task.SelectedAction();
    task.SetXmlText(DefinitionToXml(fresh));
    task.SetSelectedAction(selected < task.ActionCount() ? selected : -1);
}

TWinTaskFolder::TWinTaskFolder(std::shared_ptr<TTaskService> service, std::string path)
    : pRootFolder(std::move(service)), FPath(std::move(path)) {}

void TWinTaskFolder::SetError(HResult code, const std::string& detail) {
    FErrorCode = static_cast<uint32_t>(code);
    // The scheduler's text for the code comes first; the detail (a path, the store directory or
    // the service's LastDetail) follows on its own line only when it is non-empty.
    FErrMsg = detail.empty() ? SchedulerMessage(code) : SchedulerMessage(code) + "\n" + detail;
}

std::string TWinTaskFolder::FolderName() const {
    // The root "\" names itself; any other path gives the text after its last backslash, so "\a\b"
    // gives "b".
    return FPath == "\\" ? FPath : FPath.substr(FPath.rfind('\\') + 1);
}

HResult TWinTaskFolder::Refresh() {
    // Both lists are emptied first, so after any failure the folder reports no tasks. Only the
    // root path is served; any other path fails with kSchedFileNotFound.
    FTasks.clear();
    FFolders.clear();
    if (FPath != "\\") {
        SetError(kSchedFileNotFound, FPath);
        return kSchedFileNotFound;
    }
    std::vector<std::string> names;
    if (HResult rc = pRootFolder->TaskNames(names); rc < 0) {
        SetError(rc, pRootFolder->Config().StoreDir);
        return rc;
    }
    // A definition that cannot be read is reported, and the others are listed still, so
    // that one damaged file does not hide every task.
    HResult result = kSchedOk;
    // The error state is reset only once the names were read, so a failure above keeps its own
    // code and message.
    FErrorCode = 0;
    FErrMsg.clear();
    for (const std::string& name : names) {
        try {
            auto task = std::make_unique<TWinRegisteredTask>(pRootFolder, name);
            if (task->Definition().Settings().Hidden())
                continue;
            // Indexes are given after hidden and unreadable tasks are dropped, so each TaskIndex
            // equals the task's position in FTasks.
            task->SetTaskIndex(static_cast<int>(FTasks.size()));
            FTasks.push_back(std::move(task));
        } catch (const ETaskSchedulerError& e) {
            // Only the first failure is recorded; later ones are swallowed, so the result stays
            // that of the earliest unreadable task.
            if (result == kSchedOk) {
                result = e.Code();
                FErrorCode = static_cast<uint32_t>(e.Code());
                FErrMsg = e.what();
            }
        }
    }
    return result;
}

int TWinTaskFolder::IndexOfTask(const std::string& taskName) const {
    for (size_t i = 0; i < FTasks.size(); ++i)
        if (SameText(FTasks[i]->TaskName(), taskName))
            return static_cast<int>(i);
    return -1;
}

int TWinTaskFolder::IndexOfFolder(const std::string& folderName) const {
    for (size_t i = 0; i < FFolders.size(); ++i)
        if (SameText(FFolders[i]->Name(), folderName))
            return static_cast<int>(i);
    return -1;
}

bool TWinTaskFolder::DeleteTask(const std::string& taskName) {
    if (HResult rc = pRootFolder->Delete(taskName); rc < 0) {
        SetError(rc, pRootFolder->LastDetail());
        return false;
    }
    // The refresh result is not returned. The refresh rebuilds every wrapper, so references to
    // tasks taken before the delete are stale.
    Refresh();
    return true;
}

int TWinTaskFolder::RegisterTask(const std::string& taskName, TWinTask& task,
                                 const std::string& username, const std::string& password) {
    // The timers run as the user who registers them: no account or password is stored.
    (void)username;
    (void)password;
    // Cleared first so that a success reports no earlier error; the Refresh below may still set
    // ErrorCode if another task's definition fails to read.
    FErrorCode = 0;
    FErrMsg.clear();
    std::string stored;
    if (HResult rc = pRootFolder->Register(taskName, task.Definition(), stored); rc < 0) {
        SetError(rc, pRootFolder->LastDetail());
        return -1;
    }
    Refresh();
    // Looked up by the name the service reports as stored; the result is -1 when that task is
    // hidden or cannot be read back.
    return IndexOfTask(stored);
}

int TWinTaskFolder::CreateFolder(const std::string& name) {
    SetError(kSchedNotImplemented, name);
    return -1;
}

bool TWinTaskFolder::DeleteFolder(const std::string& name) {
    SetError(kSchedNotImplemented, name);
    return false;
}

TWinTaskScheduler::TWinTaskScheduler() : TWinTaskScheduler(CoTaskScheduler_::Create()) {}

TWinTaskScheduler::TWinTaskScheduler(std::shared_ptr<TTaskService> service)
    : pService(std::move(service)) {}

HResult TWinTaskScheduler::Init() {
    // A connection failure is sticky: once FResult is negative, later calls return it without
    // trying again.
    if (FResult < 0)
        return FResult;
    // Connects only while no backend is chosen, so calling Init again after a success only
    // refreshes. The refresh result is returned but not kept in FResult.
    if (pService->Backend() == sbNone)
        FResult = pService->Connect();
    return FResult < 0 ? FResult : Refresh();
}

HResult TWinTaskScheduler::Refresh() {
    // A new folder object replaces the old one, so a pointer from TaskFolder() taken earlier
    // dangles after this.
    FTaskFolder = std::make_unique<TWinTaskFolder>(pService, FFolder);
    return FTaskFolder->Refresh();
}

std::unique_ptr<TWinTask> TWinTaskScheduler::NewTask() {
    auto task = std::make_unique<TWinTask>(std::make_shared<TTaskDefinition>());
    task->Settings().SetCompatibility(CurrentCompatibility());
    return task;
}

bool TWinTaskScheduler::IsRunning() {
    return TTaskService().Connect() == kSchedOk;
}

void TWinTaskScheduler::SetPath(const std::string& path) {
    FFolder = path;
    // The refresh result is dropped; for any path but the root, the folder's ErrorCode then holds
    // kSchedFileNotFound.
    Refresh();
}

HResult StartTaskScheduler(std::unique_ptr<TWinTaskScheduler>& scheduler) {
    auto service = CoTaskScheduler_::Create();
    // On a failed connection the caller's scheduler is left as it was and the code is returned.
    if (HResult rc = service->Connect(); rc < 0)
        return rc;
    scheduler = std::make_unique<TWinTaskScheduler>(service);
    return scheduler->Init();
}

std::string TaskSchedulerErrorText(HResult code) {
    if (code == kSchedOldSystem)
        return _("Windows Task Scheduler 2.0 is not available on Windows XP");
    return SafeFormat(_("Error on connecting to Windows Task Scheduler:\r\n%s"),
                      {SchedulerMessage(code)});
}

std::string TaskStatusText(const TWinRegisteredTask& task) {
    return _("Status") + ": " + task.StatusAsString() + "\r\n" + _("Last run time") + ": " +
           task.LastRunTimeAsString() + "\r\n" + _("Next run time") + ": " +
           task.NextRunTimeAsString();
}

} // namespace tx
