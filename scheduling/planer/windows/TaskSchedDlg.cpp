/*
 * Runs a three-page wizard that creates or edits one scheduled task whose exec action starts the
 * program in FProgram. Execute resets the state left by an earlier run, lets ChooseTask pick a
 * registered task or build a new definition, fills the pages from that definition and, once the
 * dialog is accepted, Save writes the controls back and registers the task. FTaskDef points either
 * into the scheduler's folder or at FNewTask, which owns only new definitions, so it must be set
 * before FillFromTask, FillFromTrigger or Save run. GetUserTask, GetStatus, RunTask, DeleteTask
 * and GetActiveTasks work on the same folder and return empty results or do nothing when no
 * scheduler is set.
 */
#include "scheduling/planer/windows/TaskSchedDlg.h"

#include "dialogs/MsgDialogs.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"
#include "platform/UserInfo.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/planer/OptionWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace tx {

// Event query proposed for the wake-up trigger; the reset button on the event panel copies it into
// wut.
const char* const kDefaultWakeQuery =
    "<QueryList><Query Id=\"0\" Path=\"System\"><Select Path=\"System\">*[System[Provider["
    "@Name='Microsoft-Windows-Kernel-Power'] and (EventID=107 or EventID=507)]]</Select>"
    "</Query></QueryList>";

namespace {

// Picks the program title for the "no tasks found" question: one title for paSchedule, one for
// paMailvor, and a third for every other action.
std::string ProgramTitle(TTxAction action) {
    return action == paSchedule ? "TxPlaner" : action == paMailvor ? "Mailvor" : "Tresorix";
}

// Translated display text of the action, used as the title of the wizard window and of its input
// dialogs.
std::string ActionText(TTxAction action) {
    return _(ActionInfo(action).Text);
}

// Asks for a new task name until ValidTaskName accepts it or the user cancels. name is both the
// proposal and the result, so a rejected entry is shown again for correction. Returns false only
// on cancel, and then name holds the last text that was checked.
bool AskName(QWidget* parent, TTxAction action, std::string& name) {
    for (;;) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent, QString::fromStdString(ActionText(action)),
                                  QString::fromStdString(_("Name of new scheduled task:")),
                                  QLineEdit::Normal, QString::fromStdString(name), &ok);
        if (!ok)
            return false;
        name = text.toStdString();
        if (ValidTaskName(name))
            return true;
        // The loop goes on after this error, so the dialog reopens with the rejected name.
        ErrorMessage(parent, _("Task Scheduler") + "\r\n" +
                                 SafeFormat(_("\"%s\" contains invalid characters (%s)!"),
                                            {name, kInvalidTaskNameChars}));
    }
}

} // namespace

// The program path defaults to the running executable; SetProgramPath may replace it before
// Execute.
TTaskScheduleDialog::TTaskScheduleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TTaskScheduleDialog");
    FProgram = QCoreApplication::applicationFilePath().toStdString();
    BuildControls();
}

TTaskScheduleDialog::~TTaskScheduleDialog() = default;

// Returns a modal result: mrCancel when no scheduler is set, when loading the trigger fails or
// when the dialog is rejected; the result of ChooseTask when it is not mrNone; otherwise the
// result of Save (mrOk, mrRetry or mrCancel). The members are reset at each call because the same
// dialog object can run again.
int TTaskScheduleDialog::Execute(int index, TTxAction action, const std::string& path,
                                 const std::string& task, const std::string& options) {
    if (!TaskSchedule) {
        ErrorMessage(parentWidget(), _("Scheduled tasks are not available on this computer!"));
        return mrCancel;
    }
    // CheckTasks and CommandLine put FPath directly in front of job names, so it is stored with a
    // trailing delimiter.
    FPath = IncludeTrailingPathDelimiter(path);
    FTask = task;
    TxAction = action;
    ActErr = 0;
    // The options page is skipped for paStarter and paMailvor; for them CommandLine returns
    // FProposedCommand unchanged.
    ShowProgPage = action != paStarter && action != paMailvor;
    // Frees a new definition left from a previous run before FTaskDef is cleared, so no pointer
    // into it remains.
    FNewTask.reset();
    FTaskDef = nullptr;
    FTrigger = -1;
    FProposedCommand.clear();
    setWindowTitle(QString::fromStdString(_("Windows Scheduled Task Wizard") + " (" +
                                          ActionText(action) + ")"));
    const std::string label = ActionInfo(action).FieldLabel;
    // A label holding %s gets the action text filled in; an empty label is left as it is instead
    // of being translated.
    laTasks->setText(QString::fromStdString(label.find("%s") == std::string::npos
                                                ? (label.empty() ? label : _(label))
                                                : SafeFormat(_(label), {ActionText(action)})));
    btnErrors->setVisible(action == paBackup);
    // For these actions the task field holds a fixed name, so it is read-only and the browse
    // button is hidden.
    const bool fixed = action == paSchedule || action == paStarter || action == paMailvor;
    btnTask->setVisible(!fixed);
    edTasks->setReadOnly(fixed);
    // mrNone from ChooseTask means FTaskDef is ready and the wizard goes on; any other result ends
    // Execute at once.
    if (const int chosen = ChooseTask(index, task, options); chosen != mrNone)
        return chosen;
    FillFromTask();
    if (!FillFromTrigger())
        return mrCancel;
    // Starts on page 0 (options), or on page 1 (schedule) when the options page is hidden.
    ShowPage(ShowProgPage ? 0 : 1);
    if (exec() != QDialog::Accepted)
        return mrCancel;
    return Save();
}

// Finds the task to edit or makes a new definition; mrNone when the wizard goes on.
int TTaskScheduleDialog::ChooseTask(int index, const std::string& task,
                                    const std::string& options) {
    // Refreshes the folder first so that the indexes and names used below match the scheduler's
    // current tasks.
    TWinTaskFolder& folder = *TaskSchedule->TaskFolder();
    folder.Refresh();
    // Index 0 lists the tasks with an exec action of the program's file name; when there are none,
    // the user may switch to a new task (index -1) or cancel.
    if (index == 0) {
        const auto tasks = GetActiveTasks(ExtractFileName(FProgram));
        if (tasks.empty()) {
            if (!ConfirmMessage(parentWidget(),
                                SafeFormat(_("No scheduled tasks using %s found!\r\nCreate new "
                                             "task?"),
                                           {ProgramTitle(TxAction)})))
                return mrCancel;
            index = -1;
        } else {
            QStringList names;
            for (const auto& [name, position] : tasks)
                names << QString::fromStdString(name);
            bool ok = false;
            const QString picked = QInputDialog::getItem(
                parentWidget(), QString::fromStdString(ActionText(TxAction)),
                QString::fromStdString(_("Scheduled tasks")), names, 0, false, &ok);
            if (!ok)
                return mrCancel;
            // Maps the picked name back to its 0-based folder position and adds one; when several
            // tasks share a name, indexOf finds the first.
            index = tasks[static_cast<size_t>(names.indexOf(picked))].second + 1;
        }
    }
    std::string name;
    // A new task gets a proposed name. If a task of that name is already registered, IndexOfTask
    // plus one is positive and the user may edit that task instead; when IndexOfTask returns -1,
    // index becomes 0 and a new definition follows.
    if (index < 0) {
        if (!ProposeNewTask(task, options, name))
            return mrCancel;
        index = folder.IndexOfTask(name) + 1;
        if (index > 0 &&
            !ConfirmMessage(parentWidget(),
                            SafeFormat(_("Task \"%s\" already exists - edit?"), {name})))
            return mrCancel;
    }
    // A 1-based index in range selects the registered task. FTaskDef then points into the folder,
    // and its first trigger is edited; FTrigger -1 tells FillFromTrigger that a new trigger is
    // needed.
    if (index > 0 && index <= folder.NumberOfTasks()) {
        TWinRegisteredTask& registered = folder.Tasks(index - 1);
        FTaskName = registered.TaskName();
        FTaskDef = &registered.Definition();
        FTrigger = FTaskDef->TriggerCount() > 0 ? 0 : -1;
        return mrNone;
    }
    // An index past the last task cancels the wizard.
    if (index > 0)
        return mrCancel;
    // Only index 0 gets here. Schedule and starter tasks keep the proposed name, while other
    // actions let the user confirm or change it first.
    if (TxAction != paSchedule && TxAction != paStarter && !AskName(parentWidget(), TxAction, name))
        return mrCancel;
    return CreateDefinition(name);
}

// The proposed name and command line of a new task.
bool TTaskScheduleDialog::ProposeNewTask(const std::string& task, const std::string& options,
                                         std::string& name) {
    // The name is the action's prefix plus the schedule name or the first job's base name.
    // FProposedCommand becomes the arguments of the new exec action in CreateDefinition, or is
    // kept by FillFromTask.
    const std::string prefix = ActionInfo(TxAction).NamePrefix;
    switch (TxAction) {
    case paSchedule:
        name = prefix + task;
        // The quoted schedule name goes first and the options follow it.
        FProposedCommand = QuoteEntry(task) + " " + options;
        break;
    case paStarter:
    case paMailvor:
        name = prefix + task;
        FProposedCommand = options;
        break;
    default: {
        // Backup tasks may list several entries, while every other action takes task as one job.
        // Each job is made relative to FPath, quoted and followed by a space, and the options come
        // last.
        const std::vector<std::string> jobs =
            TxAction == paBackup ? SplitEntries(task) : std::vector<std::string>{task};
        std::string command;
        for (const std::string& job : jobs)
            command += QuoteEntry(MakeRelativePath(FPath, job)) + " ";
        FProposedCommand = command + options;
        // Uses the first job's file name without its extension; with no jobs only the prefix
        // remains.
        name = prefix + (jobs.empty() ? "" : RemoveExtension(ExtractFileName(jobs.front())));
    }
    }
    return true;
}

// Builds a new definition owned by FNewTask and points FTaskDef at it. A failure to create it is
// reported and cancels the wizard; mrNone on success lets Execute go on.
int TTaskScheduleDialog::CreateDefinition(const std::string& name) {
    try {
        FNewTask = TaskSchedule->NewTask();
    } catch (const std::exception& error) {
        ErrorMessage(parentWidget(),
                     _("Error creating new scheduled task!") + "\r\n- " + error.what());
        return mrCancel;
    }
    FTaskName = name;
    FTaskDef = FNewTask.get();
    FTaskDef->SetDescription("This task was created by Tresorix");
    FTaskDef->SetAuthor(UserName());
    FTaskDef->SetUserId(UserName());
    FTaskDef->SetDate(NowDateTime());
    TWinTaskAction& exec = FTaskDef->NewAction(taExec);
    // A program path containing a space is quoted so that it stays one path in the action.
    exec.SetApplicationPath(FProgram.find(' ') == std::string::npos ? FProgram
                                                                    : "\"" + FProgram + "\"");
    exec.SetWorkingDirectory("");
    exec.SetArguments(FProposedCommand);
    return mrNone;
}

// Copies the definition into the controls and AdvSet. It also changes the definition: it adds an
// exec action when there is none, selects that action for Save, and raises a compatibility below
// tcVista to tcWin10.
void TTaskScheduleDialog::FillFromTask() {
    // Options start from the defaults for the current action, so values from a previous run do not
    // carry over.
    FOptions = TTaskOptions{.Action = TxAction};
    edIniFile->clear();
    edJobName->setText(QString::fromStdString(FTaskName));
    leDesc->setText(QString::fromStdString(FTaskDef->Description()));
    cbRunLevel->setChecked(FTaskDef->HighestRunLevel());
    // The first exec action, searched from position 0, is the one edited; Save finds it again
    // through SelectedAction.
    int action = FTaskDef->IndexOfNextExecAction(0);
    if (action < 0) {
        FTaskDef->NewAction(taExec);
        action = FTaskDef->ActionCount() - 1;
    }
    FTaskDef->SetSelectedAction(action);
    TWinTaskAction& exec = FTaskDef->Actions(action);
    edWorkDir->setText(QString::fromStdString(DequotePath(exec.WorkingDirectory())));
    // With the options page, the arguments are parsed into FOptions relative to FPath. Without it,
    // they become FProposedCommand unless ProposeNewTask has already set one.
    if (ShowProgPage)
        ParseOptions(exec.Arguments(), FPath, FOptions);
    else if (FProposedCommand.empty())
        FProposedCommand = exec.Arguments();
    ShowOptions(FOptions);
    // The task runs as the logged-on user shown here; Save registers it under the name in edUser.
    edUser->setText(QString::fromStdString(UserName()));
    laLogonUser->setText(edUser->text());
    TWinTaskSettings& settings = FTaskDef->Settings();
    AdvSet.ReRun = settings.RunIfMissed();
    AdvSet.PowerOnly = settings.DisallowOnBatteries();
    AdvSet.StopBattery = settings.StopOnBatteries();
    AdvSet.WakeUp = settings.WakeToRun();
    AdvSet.NetworkOnly = settings.RunOnlyIfNetwork();
    if (settings.Compatibility() < tcVista)
        settings.SetCompatibility(tcWin10);
}

// Setting the controls may already call UpdateOptions through their signals; the final call makes
// the preview match all values. A LogMode outside 0 to 3 is shown as 0.
void TTaskScheduleDialog::ShowOptions(const TTaskOptions& o) {
    ActErr = o.ActErr;
    edTasks->setText(QString::fromStdString(o.Tasks));
    edUserOptions->setText(QString::fromStdString(o.UserOptions));
    cbHide->setChecked(o.Hide);
    cbParallel->setChecked(o.Parallel);
    cbxPrompt->setCurrentIndex(o.Prompt);
    reWait->setValue(o.Wait);
    cbxPriority->setCurrentIndex(o.Priority);
    edIniFile->setText(QString::fromStdString(o.IniFile));
    cbLog->setCurrentIndex(o.LogMode >= 0 && o.LogMode <= 3 ? o.LogMode : 0);
    rgEnd->setCurrentIndex(o.End);
    UpdateOptions();
}

// Collects the controls into a TTaskOptions. ActErr comes from the member set by ShowOptions or by
// the error-handling dialog, and the user options are trimmed.
TTaskOptions TTaskScheduleDialog::ReadOptions() const {
    TTaskOptions o;
    o.Action = TxAction;
    o.Hide = cbHide->isChecked();
    o.Parallel = cbParallel->isChecked();
    o.Prompt = cbxPrompt->currentIndex();
    o.Wait = reWait->value();
    o.ActErr = ActErr;
    o.Priority = cbxPriority->currentIndex();
    o.IniFile = edIniFile->text().toStdString();
    o.LogMode = cbLog->currentIndex();
    o.End = rgEnd->currentIndex();
    o.Tasks = edTasks->text().toStdString();
    o.UserOptions = edUserOptions->text().trimmed().toStdString();
    return o;
}

// Rebuilds the read-only preview with ComposeOptions(..., false) and strips its leading spaces.
void TTaskScheduleDialog::UpdateOptions() {
    std::string text = ComposeOptions(ReadOptions(), false);
    text.erase(0, text.find_first_not_of(' '));
    edOptions->setText(QString::fromStdString(text));
    // The wait box is enabled only when the chosen prompt mode closes the status window by itself.
    reWait->setEnabled(PromptClosesItself(cbxPrompt->currentIndex()));
    // rgEnd index 0 means no subsequent action, so error handling is offered only for the others;
    // for example, index 4 gives a tool tip built from that item's text.
    const bool action = rgEnd->currentIndex() > 0;
    btnErrors->setEnabled(action);
    btnErrors->setToolTip(
        action ? QString::fromStdString(
                     SafeFormat(_("Disable %s on errors"), {rgEnd->currentText().toStdString()}))
               : QString());
}

// Page 0 is options, 1 is schedule and 2 is account. Back is enabled on page 2, and on page 1 only
// when page 0 is in use; Next reads "Done" on the last page.
void TTaskScheduleDialog::ShowPage(int page) {
    pcPages->setCurrentIndex(page);
    btnBack->setEnabled(page == 2 || (page == 1 && ShowProgPage));
    btnNext->setText(QString::fromStdString(page == 2 ? _("Done") : _("Next")));
}

// Leaving the options page requires CheckTasks to pass. Next on the last page accepts the dialog,
// after which Execute calls Save.
void TTaskScheduleDialog::NextClick() {
    switch (pcPages->currentIndex()) {
    case 0:
        if (CheckTasks())
            ShowPage(1);
        break;
    case 1:
        ShowPage(2);
        break;
    default:
        accept();
    }
}

// The job files of the task field must exist.
bool TTaskScheduleDialog::CheckTasks() {
    // An empty task field is an error for every action. Entries of paSchedule and paMailvor are
    // names, not files, so for them only their presence is checked.
    const std::vector<std::string> entries = SplitEntries(edTasks->text().toStdString());
    if (entries.empty()) {
        ErrorMessage(this, _("No tasks specified!"));
        return false;
    }
    if (TxAction == paSchedule || TxAction == paMailvor)
        return true;
    const std::string ext = ActionInfo(TxAction).JobExt;
    for (const std::string& entry : entries) {
        // An entry starting with '/' is taken as it is, and any other entry is appended to FPath.
        // An entry without an extension gets the action's job extension, for example "daily"
        // checks FPath + "daily." + ext. The first missing file stops the check.
        std::string file = entry.starts_with('/') ? entry : FPath + entry;
        if (ExtractFileExt(file).empty() && !ext.empty())
            file += "." + ext;
        if (!FileExists(file)) {
            ErrorMessage(this, _("File not found:") + "\r\n" + file);
            return false;
        }
    }
    return true;
}

// Builds the arguments that Save stores. paStarter and paMailvor keep FProposedCommand unchanged.
// paSchedule uses only the first entry, quoted. Other actions quote each entry, with FPath added
// in front unless the entry starts with '/'. The composed options follow, then the user options
// when there are any.
std::string TTaskScheduleDialog::CommandLine() const {
    if (TxAction == paStarter || TxAction == paMailvor)
        return FProposedCommand;
    const TTaskOptions options = ReadOptions();
    const std::vector<std::string> entries = SplitEntries(options.Tasks);
    std::string command;
    if (TxAction == paSchedule)
        command = entries.empty() ? "" : QuoteEntry(entries.front());
    else
        for (const std::string& entry : entries)
            command += QuoteEntry(entry.starts_with('/') ? entry : FPath + entry) + " ";
    command += ComposeOptions(options, true);
    if (!options.UserOptions.empty())
        command += " " + options.UserOptions;
    return command;
}

// Writes the controls into FTaskDef and registers it under FTaskName; mrOk on success.
int TTaskScheduleDialog::Save() {
    FTaskDef->SetDescription(leDesc->text().toStdString());
    const bool withName = TxAction == paSchedule || TxAction == paStarter || TxAction == paMailvor;
    // This is the key GetUserTask searches for: the action's word alone, or with "-" and FTask for
    // schedule, starter and mail tasks, for example "word-Night" for task "Night".
    FTaskDef->SetUserData(std::string(ActionInfo(TxAction).Word) + (withName ? "-" + FTask : ""));
    FTaskDef->SetLogonType(ltToken);
    FTaskDef->SetHighestRunLevel(cbRunLevel->isChecked());
    TWinTaskSettings& settings = FTaskDef->Settings();
    settings.SetRunIfMissed(AdvSet.ReRun);
    settings.SetDisallowOnBatteries(AdvSet.PowerOnly);
    settings.SetStopOnBatteries(AdvSet.StopBattery);
    settings.SetWakeToRun(AdvSet.WakeUp);
    settings.SetRunOnlyIfNetwork(AdvSet.NetworkOnly);
    // Updates the action selected in FillFromTask.
    TWinTaskAction& exec = FTaskDef->Actions(FTaskDef->SelectedAction());
    const std::string program = DequotePath(exec.ApplicationPath());
    // When the stored program lies in a different folder from FProgram, its file name is kept but
    // placed in FProgram's folder, and quoted if it contains a space.
    if (ExtractFileDir(program) != ExtractFileDir(FProgram)) {
        const std::string moved = AddPath(ExtractFileDir(FProgram), ExtractFileName(program));
        exec.SetApplicationPath(moved.find(' ') == std::string::npos ? moved : "\"" + moved + "\"");
    }
    const std::string workDir = edWorkDir->text().toStdString();
    exec.SetWorkingDirectory(workDir.find(' ') == std::string::npos ? workDir
                                                                    : "\"" + workDir + "\"");
    // The arguments are rebuilt from the controls, and SaveTrigger then writes the schedule page
    // into the trigger.
    exec.SetArguments(CommandLine());
    SaveTrigger();
    TWinTaskFolder& folder = *TaskSchedule->TaskFolder();
    // A result of 0 or more counts as registered, and the folder is refreshed so that indexes see
    // the change.
    if (folder.RegisterTask(FTaskName, *FTaskDef, edUser->text().toStdString(), "") >= 0) {
        folder.Refresh();
        return mrOk;
    }
    ErrorMessage(parentWidget(), _("Could not create or modify scheduled task!") + "\r\n" +
                                     SchedulerMessage(static_cast<HResult>(folder.ErrorCode())) +
                                     " - " + folder.ErrorMessage());
    // After a failure, the low 16 bits of the error code decide the result: 1326 to 1332, or 87,
    // give mrRetry, and anything else gives mrCancel. FNewTask is released in both cases.
    const unsigned low = folder.ErrorCode() & 0xFFFF;
    FNewTask.reset();
    folder.Refresh();
    return (low >= 1326 && low <= 1332) || low == 87 ? mrRetry : mrCancel;
}

// Refreshes the folder and compares each task's UserData, as written by Save, with the wanted key;
// for example, a first match at folder position 2 returns 3.
int TTaskScheduleDialog::GetUserTask(TTxAction action, const std::string& userId) {
    if (!TaskSchedule)
        return 0;
    TWinTaskFolder& folder = *TaskSchedule->TaskFolder();
    folder.Refresh();
    const std::string wanted = std::string(ActionInfo(action).Word) + "-" + userId;
    for (int i = 0; i < folder.NumberOfTasks(); ++i)
        if (SameText(folder.Tasks(i).Definition().UserData(), wanted))
            return i + 1;
    return 0;
}

// Returns empty text when no scheduler is set or the index is outside 1 to NumberOfTasks.
std::string TTaskScheduleDialog::GetStatus(int index) {
    if (!TaskSchedule || index < 1 || index > TaskSchedule->TaskFolder()->NumberOfTasks())
        return {};
    return TaskStatusText(TaskSchedule->TaskFolder()->Tasks(index - 1));
}

// Indexes out of range, or a missing scheduler, do nothing.
void TTaskScheduleDialog::RunTask(int index) {
    if (TaskSchedule && index >= 1 && index <= TaskSchedule->TaskFolder()->NumberOfTasks())
        TaskSchedule->TaskFolder()->Tasks(index - 1).Run();
}

// Deletes by the task's name; a failed delete shows the folder's error message.
void TTaskScheduleDialog::DeleteTask(int index) {
    if (!TaskSchedule || index < 1 || index > TaskSchedule->TaskFolder()->NumberOfTasks())
        return;
    TWinTaskFolder& folder = *TaskSchedule->TaskFolder();
    if (!folder.DeleteTask(folder.Tasks(index - 1).TaskName()))
        ErrorMessage(parentWidget(), folder.ErrorMessage());
}

// Does not refresh the folder itself; ChooseTask refreshes it before the call. The positions are
// 0-based, and ChooseTask adds one to each.
std::vector<std::pair<std::string, int>>
TTaskScheduleDialog::GetActiveTasks(const std::string& filter) {
    std::vector<std::pair<std::string, int>> list;
    if (!TaskSchedule)
        return list;
    TWinTaskFolder& folder = *TaskSchedule->TaskFolder();
    for (int i = 0; i < folder.NumberOfTasks(); ++i)
        if (folder.Tasks(i).IndexOfApp(filter) >= 0)
            list.emplace_back(folder.Tasks(i).TaskName(), i);
    return list;
}

} // namespace tx
