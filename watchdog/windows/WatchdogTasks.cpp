/*
 * Carries out the main window's task-list actions and its small menu: adding a monitored directory
 * from a backup job, removing one, editing a job in the engine and re-reading it, showing a task's
 * file selection, opening a log file, copying the log and switching start on logon. Every change
 * to the task list goes through FMonitor.Tasks and is followed by FillTaskList. Each row of lbDirs
 * is used as the index of the task at the same position. Removing a task is refused while
 * monitoring runs.
 */
#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ShowMemo.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"
#include "watchdog/Autostart.h"
#include "watchdog/windows/WatchdogMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tx {

namespace {

// Turns a file filter into display text. fmOff gives "All files". Otherwise the heading takes ":"
// in place of its placeholder, and each '|' in the filter starts a new line. For example, include
// mode with "*.txt|*.doc" gives "only :", "*.txt" and "*.doc" on three lines.
std::string FilterListText(const TTextFilter& filter) {
    if (filter.Mode() == fmOff)
        return _("All files");
    std::string heading = filter.Mode() == fmInclude ? _("only %s") : _("all except %s");
    heading = SafeFormat(heading, {":"});
    std::string text = filter.Filter();
    // After a replace the search restarts at the same position, which now holds '\n', so it moves
    // on to the next '|'.
    for (size_t at = 0; (at = text.find('|', at)) != std::string::npos;)
        text.replace(at, 1, "\n");
    return heading + "\n" + text;
}

} // namespace

void TMainForm::AddDirectory() {
    const TMonTask* selected = SelectedTask();
    // The file dialog opens in the folder of the selected task's job, or in the configured job
    // folder when no task is selected.
    const std::string start = selected ? ExtractFileDir(selected->BuTask) : FConfig.JobDir;
    const std::string job =
        ChooseJobHook ? ChooseJobHook()
                      : QFileDialog::getOpenFileName(
                            this, QStr(_("Select a backup task with the settings to be used")),
                            QStr(start), QStr(_("Backup tasks") + " (*.buj);;" + _("all") + " (*)"))
                            .toStdString();
    // An empty result means the dialog was cancelled or the hook returned nothing.
    if (!job.empty())
        AddJob(job);
}

void TMainForm::AddJob(const std::string& job) {
    std::vector<std::string> sources;
    const TJobCheck check = CheckJob(job, &sources);
    // A usable job with no source directories is still rejected and reported as jcInvalid, because
    // there is nothing to monitor.
    if (check != jcUsable || sources.empty()) {
        ErrorMessage(this, QStr(JobCheckMessage(check == jcUsable ? jcInvalid : check, job)));
        return;
    }
    std::string dir = sources.front();
    // Only when the job has several source directories is the user asked to pick one; cancelling
    // that choice adds nothing.
    if (sources.size() > 1) {
        QStringList items;
        for (const std::string& source : sources)
            items << QStr(source);
        bool ok = false;
        const QString chosen = QInputDialog::getItem(
            this, QStr(_("Select directory to be monitored")),
            QStr(SafeFormat(_("Source directories found in the backup task \"%s\""), {job})), items,
            0, false, &ok);
        if (!ok)
            return;
        dir = chosen.toStdString();
    }
    auto task = std::make_unique<TMonTask>(job, dir);
    // A new task keeps the number of versions currently set in the spin box.
    task->RetainBak = edBakCount->value();
    // If the job's settings cannot be read, the new task is dropped here and never reaches the
    // list; the reasons go to the monitor log.
    if (!ReadTaskSettings(*task, FMonitor.Defaults,
                          [this](const std::string& line) { FMonitor.AddLog(line); }))
        return;
    FMonitor.Tasks.push_back(std::move(task));
    FillTaskList();
    // The new task is last in Tasks, so selecting the last row selects it.
    lbDirs->setCurrentRow(lbDirs->count() - 1);
}

void TMainForm::RemoveDirectory() {
    const int row = lbDirs->currentRow();
    // Removal is blocked while monitoring runs, because the monitor works on these tasks.
    if (row < 0 || FMonitor.Monitoring() ||
        !ConfirmMessage(this, QStr(_("Remove selected directory from list?"))))
        return;
    FMonitor.Tasks.erase(FMonitor.Tasks.begin() + row);
    FillTaskList();
    // The selection stays on the same row, or moves to the new last row. For example, with 3 rows,
    // removing row 2 selects min(2, 1) = 1. With no rows left, the result is -1, which clears the
    // selection.
    lbDirs->setCurrentRow(std::min(row, lbDirs->count() - 1));
}

void TMainForm::EditTask() {
    TMonTask* task = SelectedTask();
    // Nothing happens without a selected task, or when the task has DirWatch set.
    if (!task || task->DirWatch)
        return;
    if (!FileExists(task->BuTask)) {
        ErrorMessage(this, QStr(_("Task not found") + ": " + task->BuTask));
        return;
    }
    const std::string commandLine = EngineCommandLine(FTxPath, task->BuTask, {"edit"});
    if (EditJobHook) {
        EditJobHook(commandLine);
    } else {
        // The engine runs with a callback that keeps processing UI events, so the window keeps
        // responding while the editor is open.
        const TEngineResult result =
            ExecuteEngine(commandLine, [] { QCoreApplication::processEvents(); });
        // StartError means the engine could not be launched; Result is the engine's own exit code,
        // which is only checked after a successful start.
        if (result.StartError != 0) {
            ErrorMessage(this, QStr(SystemErrorText(result.StartError)));
            return;
        }
        if (result.Result != 0)
            ErrorMessage(this, QStr(SafeFormat(_("Error on executing Tresorix: %s"),
                                               {EngineExitText(result.Result)})));
    }
    // The job is checked again after any edit, hook or not. A job that is no longer usable marks
    // the task mtInvalid; a usable job whose settings no longer name the task's directory is
    // reported.
    if (const TJobCheck check = CheckJob(task->BuTask); check != jcUsable) {
        ErrorMessage(this, QStr(JobCheckMessage(check, task->BuTask)));
        task->MonStatus = mtInvalid;
    } else if (!ReadTaskSettings(*task, FMonitor.Defaults,
                                 [this](const std::string& line) { FMonitor.AddLog(line); })) {
        ErrorMessage(this, QStr(SafeFormat(_("Directory \"%s\" not specified in %s!"),
                                           {task->Dir, task->BuTask})));
    }
    FillTaskList();
    ShowTask();
}

void TMainForm::ShowFilter() {
    const TMonTask* task = SelectedTask();
    if (!task)
        return;
    const TMonFilter& filter = task->MonFilter;
    // The subdirectory section appears only when the list has entries; each entry is indented by
    // two spaces.
    const std::string subDirs = filter.SubDirList.Empty()
                                    ? std::string()
                                    : (filter.IncludeSubDirs ? _("included in this list")
                                                             : _("not included in this list")) +
                                          ":\n" + [&] {
                                              std::string list;
                                              for (const std::string& d : filter.SubDirList.Items())
                                                  list += "  " + d + "\n";
                                              return list;
                                          }();
    const std::string dirFilter =
        filter.SubDirFilter.Mode() == fmOff
            ? std::string()
            : (filter.IncludeSubDirs ? _("matching these filter conditions")
                                     : _("not matching these filter conditions")) +
                  ": " + filter.SubDirFilter.Filter() + "\n";
    std::string exts;
    for (const std::string& e : filter.ExtList.Items())
        exts += (exts.empty() ? "" : ", ") + e;
    std::string text =
        _("Monitor all subdirectories") + "\n" + subDirs + dirFilter + "\n" +
        _("Monitor all files") + "\n" +
        (filter.IncludeExts ? _("matching these file types") : _("not matching these file types")) +
        ": " + exts + "\n";
    if (filter.FileFilter.Regular())
        text += _("Use filter as regular expression") + "\n";
    text += FilterListText(filter.FileFilter);
    InfoMessage(this, QStr(_("Selection for subdirectories and files") + "\n\n" + text));
}

void TMainForm::ShowLogFile() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStr(_("Select log file")), QStr(FMonitor.LogDir),
        QStr(_("Watchdog logs") + " (TxWatchdog*.log);;" + _("all") + " (*)"));
    if (file.isEmpty())
        return;
    auto* viewer = new TShowTextDialog(this);
    // No pointer to the viewer is kept, so it frees itself when closed.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->Execute(QStr(GetFileVersionInfo().InternalName), file.toStdString(),
                    QStr(_("Previous section")), QStr(_("Next section")), "Tresorix -",
                    QStr(_("Previous error")), QStr(_("Next error")), "  *** ", QString(),
                    DefaultPos, 0, stShow, sbSearch | sbSection | sbError | sbPrint);
}

void TMainForm::CopyLog() {
    const QString selected = meLog->textCursor().selectedText();
    // Copies only the selected text when there is a selection, otherwise the whole log.
    QApplication::clipboard()->setText(selected.isEmpty() ? meLog->toPlainText() : selected);
}

void TMainForm::ShowMenu() {
    QMenu menu(this);
    QAction* logon = menu.addAction(QStr(_("Start on logon")));
    logon->setObjectName("acLogon");
    logon->setCheckable(true);
    logon->setChecked(AutostartExists());
    // Connected after setChecked, so setting the initial state does not call SetStartOnLogon.
    connect(logon, &QAction::toggled, this, [this](bool on) { SetStartOnLogon(on); });
    connect(menu.addAction(QStr(_("Reset window to default size"))), &QAction::triggered, this,
            [this] { ResetSize(); });
    connect(menu.addAction(QStr(_("Version info"))), &QAction::triggered, this,
            [this] { InfoMessage(this, QStr(Caption())); });
    menu.addSeparator();
    // "Cancel" has no handler; choosing it only closes the menu.
    menu.addAction(QStr(_("Cancel")));
    // exec blocks until the menu closes, so the stack-local menu outlives all its actions. The
    // menu opens just below the menu button.
    menu.exec(bbMenu->mapToGlobal(QPoint(0, bbMenu->height())));
}

void TMainForm::ResetSize() {
    // The size hint is widened to at least 720×600; a larger hint in either dimension is kept.
    resize(sizeHint().expandedTo(QSize(720, 600)));
}

void TMainForm::SetStartOnLogon(bool on) {
    if (!on) {
        RemoveAutostart();
        return;
    }
    const TFileVersionInfo info = GetFileVersionInfo();
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    // A nonzero return is taken as a system error code and shown with its system text.
    if (const int rc = WriteAutostart(program, info.InternalName + " " + info.Version))
        ErrorMessage(this,
                     QStr(_("Error creating desktop shortcut!") + "\n" + SystemErrorText(rc)));
}

} // namespace tx
