/*
 * Lists the scheduled tasks whose actions use a given application and shows details of the current
 * one. The user can run, stop, enable, disable or delete a task, or pick one and a trigger to
 * edit. Execute refreshes the scheduler, fills the tree through FillList and runs the dialog
 * modally while a one-second timer polls. FillList rebuilds the rows, each carrying its folder
 * index, and records every task's status and last run time in LastStatus and FLastRuns; TimerTick
 * compares fresh run data with these and rebuilds on any change. ShowTask fills the detail panel
 * from the current row and sets SelectedTaskIndex, which Execute hands back.
 */
#include "scheduling/windows/SelSchedTaskDlg.h"

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "dialogs/HintKey.h"
#include "dialogs/MsgDialogs.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "scheduling/TaskConversions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

namespace {

// Column order matches the header labels set in the constructor.
enum TColumn { colName, colStatus, colLastRun, colNextRun };
// Each row keeps, on its name column, the task's folder index and its last run result.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kResultRole = Qt::UserRole + 1;

// Wraps a text at blanks so that no line is longer than 'width' characters.
QString Wrapped(const QString& text, int width) {
    QString result, line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // A word longer than the width still goes unbroken on a line of its own; with width 10,
        // "ab cd efghij" breaks before "efghij" because 5 + 1 + 6 = 12.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            result += line + "\n";
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    return result + line;
}

// A row that sorts names and statuses as texts ignoring case and run times as dates,
// later times first before reversal (an unreadable time counts as the earliest).
class TTaskItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // Without a tree the first column decides.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == colLastRun || column == colNextRun)
            return ReadStoredDateTime(text(column).toStdString()) >
                   ReadStoredDateTime(other.text(column).toStdString());
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// When the scheduler gives no next run time, the first trigger's kind supplies a text for event
// and logon triggers; other kinds and tasks without triggers stay empty.
std::string NextRunText(TWinRegisteredTask& task) {
    const std::string next = task.NextRunTimeAsString();
    if (!next.empty() || task.Definition().TriggerCount() == 0)
        return next;
    switch (task.Definition().Triggers(0).TriggerType()) {
    case ttEvent:
        return _("on wake up");
    case ttLogon:
        return _("on logon");
    default:
        return {};
    }
}

} // namespace

// A result of 0 gives no text. Negative results, and messages not starting with "Unknown error",
// are shown as given. A nonnegative result the scheduler does not know is reported as the
// program's exit code, so 3 becomes "The program ended with exit code 3."
std::string LastResultText(int32_t result) {
    if (result == 0)
        return {};
    const std::string message = SchedulerMessage(result);
    if (result < 0 || message.rfind("Unknown error", 0) != 0)
        return message;
    return SafeFormat(_("The program ended with exit code %d."), {result});
}

TSelectSchedTaskDialog::TSelectSchedTaskDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TSelectSchedTaskDialog");
    lvTasks = new QTreeWidget(this);
    lvTasks->setObjectName("lvTasks");
    lvTasks->setRootIsDecorated(false);
    lvTasks->setHeaderLabels(
        {QStr(_("Name")), QStr(_("Status")), QStr(_("Last run time")), QStr(_("Next run time"))});
    lvTasks->header()->setSectionsClickable(true);
    lvTasks->header()->setSortIndicatorShown(true);
    lvTasks->setMinimumSize(560, 130);

    gbDetails = new QGroupBox(this);
    gbDetails->setObjectName("gbDetails");
    auto* form = new QFormLayout(gbDetails);
    // Adds a form row holding a read-only label whose text can be selected with the mouse.
    auto field = [&](const char* name, const char* label) {
        auto* value = new QLabel(gbDetails);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(200);
        form->addRow(QStr(_(label)), value);
        return value;
    };
    edUser = field("edUser", "User account:");
    edDescription = field("edDescription", "Description:");
    edCreated = field("edCreated", "Created:");
    edCreator = field("edCreator", "Creator:");
    edApplication = field("edApplication", "Application:");
    edParameters = field("edParameters", "Command line parameters:");
    edWorkDir = field("edWorkDir", "Start in (optional):");
    lbSchedule = new QListWidget(gbDetails);
    lbSchedule->setObjectName("lbSchedule");
    lbSchedule->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbSchedule->setMaximumHeight(80);
    form->addRow(QStr(_("Time schedule:")), lbSchedule);
    swEnabled = new QCheckBox(gbDetails);
    swEnabled->setObjectName("swEnabled");
    form->addRow(QStr(_("Enabled:")), swEnabled);
    laStatus = new QLabel(gbDetails);
    laStatus->setObjectName("laStatus");
    form->addRow(laStatus);

    btRun = new QPushButton(this);
    btRun->setObjectName("btRun");
    btDelete = new QPushButton(QStr(_("Delete task")), this);
    btDelete->setObjectName("btDelete");
    btEdit = new QPushButton(QStr(_("Edit task")), this);
    btEdit->setObjectName("btEdit");
    btEdit->setDefault(true);
    btClose = new QPushButton(QStr(_("Close")), this);
    btClose->setObjectName("btClose");
    laBackend = new QLabel(this);
    laBackend->setObjectName("laBackend");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btRun);
    buttons->addWidget(btDelete);
    buttons->addStretch();
    buttons->addWidget(btEdit);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvTasks, 1);
    layout->addWidget(gbDetails);
    layout->addLayout(buttons);
    layout->addWidget(laBackend);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TSelectSchedTaskDialog::TimerTick);
    connect(lvTasks, &QTreeWidget::currentItemChanged, this, [this] { ShowTask(); });
    // Double-clicking a row and the Edit button both close with mrOk, which done checks for a
    // selection.
    connect(lvTasks, &QTreeWidget::itemDoubleClicked, this, [this] { done(mrOk); });
    connect(lvTasks->header(), &QHeaderView::sectionClicked, this,
            &TSelectSchedTaskDialog::HeaderClick);
    connect(btRun, &QPushButton::clicked, this, &TSelectSchedTaskDialog::RunClick);
    connect(swEnabled, &QCheckBox::clicked, this, &TSelectSchedTaskDialog::EnabledClick);
    connect(btDelete, &QPushButton::clicked, this, &TSelectSchedTaskDialog::DeleteClick);
    connect(btEdit, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    InstallHintKey(this);
}

// Returns mrNo without showing anything when no task matches the filter, and mrYes when nothing is
// selected at the end or a task was deleted; otherwise it returns the dialog's result. ATrgIndex
// is written only on mrOk: -1 for a task without triggers, else the current schedule row, or 0 if
// no row is current.
int TSelectSchedTaskDialog::Execute(const std::string& ATitle, TWinTaskScheduler& ATaskSchedule,
                                    const std::string& AFilter, int& ATaskIndex, int& ATrgIndex) {
    setWindowTitle(QStr(_("Select Scheduled Task") + " (" + ATitle + ")"));
    SelectedTaskIndex = -1;
    Changed = false;
    FWinTask = &ATaskSchedule;
    FFilter = AFilter;
    laBackend->setText(QStr(
        SafeFormat(_("Scheduled tasks are run by: %s"), {ATaskSchedule.Service().BackendName()})));
    if (FillList(true) == 0)
        return mrNo;
    lvTasks->header()->setSortIndicator(FSortColumn, FSortOrder);
    lvTasks->setCurrentItem(lvTasks->topLevelItem(0));
    PlaceDialog(this, QPoint(-1, -1), dmMainForm);
    // The timer polls run states once a second while the dialog is open.
    Timer->start();
    int result = exec();
    Timer->stop();
    ATaskIndex = SelectedTaskIndex;
    if (result == mrOk) {
        TWinRegisteredTask* task = SelectedTask();
        const int triggers = task ? task->Definition().TriggerCount() : 0;
        ATrgIndex = triggers == 0 ? -1 : std::max(lbSchedule->currentRow(), 0);
    }
    if (SelectedTaskIndex < 0 || Changed)
        return mrYes;
    return result;
}

void TSelectSchedTaskDialog::done(int result) {
    if (result == QDialog::Rejected) // Escape and the window's close button
        result = mrCancel;
    // Confirming the question keeps the dialog open so a task can still be chosen.
    if (result == mrOk && SelectedTaskIndex < 0 &&
        ConfirmMessage(this, _("No task selected - rectify?")))
        return;
    Timer->stop();
    QDialog::done(result);
}

// With refresh, the scheduler reloads and the folder pointer is fetched again. Without it, the
// current row's folder index is remembered so the same task is reselected after the rebuild.
int TSelectSchedTaskDialog::FillList(bool refresh) {
    TWinTaskFolder* folder = FWinTask->TaskFolder();
    int remembered = -1;
    if (refresh) {
        FWinTask->Refresh();
        folder = FWinTask->TaskFolder();
    } else if (QTreeWidgetItem* item = lvTasks->currentItem()) {
        remembered = item->data(colName, kIndexRole).toInt();
    }
    // Blocking signals stops clear and the inserts from calling ShowTask row by row; it runs once
    // at the end.
    const QSignalBlocker block(lvTasks);
    lvTasks->clear();
    const int count = folder ? folder->TaskCount() : 0;
    // Status and last run time are recorded for every task in the folder, filtered out or not, so
    // TimerTick can compare them by folder index.
    LastStatus.assign(static_cast<size_t>(count), tsUnknown);
    FLastRuns.assign(static_cast<size_t>(count), 0);
    QTreeWidgetItem* select = nullptr;
    for (int i = 0; i < count; ++i) {
        TWinRegisteredTask& task = folder->Tasks(i);
        const TTaskRunInfo info = FWinTask->Service().RunInfo(task.TaskName());
        LastStatus[static_cast<size_t>(i)] = info.Status;
        FLastRuns[static_cast<size_t>(i)] = info.LastRunTime;
        if (task.IndexOfApp(FFilter) < 0)
            continue;
        auto* item = new TTaskItem(lvTasks);
        const std::string last = StoredDateTimeText(info.LastRunTime);
        item->setText(colName, QStr(task.TaskName()));
        item->setText(colStatus, QStr(StatusText(info.Status)));
        item->setText(colLastRun, QStr(last.empty() ? _("Not yet run") : last));
        item->setText(colNextRun, QStr(NextRunText(task)));
        item->setData(colName, kIndexRole, i);
        item->setData(colName, kResultRole, info.LastResult);
        // Negative last results get the critical icon; zero and positive ones get the apply icon.
        item->setIcon(colName,
                      style()->standardIcon(info.LastResult >= 0 ? QStyle::SP_DialogApplyButton
                                                                 : QStyle::SP_MessageBoxCritical));
        if (info.LastResult != 0)
            item->setToolTip(colName, Wrapped(QStr(LastResultText(info.LastResult)), 50));
        if (i == remembered)
            select = item;
    }
    lvTasks->sortItems(FSortColumn, FSortOrder);
    for (int c = 0; c < lvTasks->columnCount(); ++c)
        lvTasks->resizeColumnToContents(c);
    // Falls back to the first row when the remembered task is not shown or the list was refreshed.
    if (lvTasks->topLevelItemCount() > 0)
        lvTasks->setCurrentItem(select ? select : lvTasks->topLevelItem(0));
    ShowTask();
    // Returns the number of rows shown, 0 when no task passes the filter.
    return lvTasks->topLevelItemCount();
}

TWinRegisteredTask* TSelectSchedTaskDialog::SelectedTask() {
    QTreeWidgetItem* item = lvTasks->currentItem();
    TWinTaskFolder* folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!item || !folder)
        return nullptr;
    // The stored index is checked against the folder, since the folder may have changed after the
    // row was built.
    const int index = item->data(colName, kIndexRole).toInt();
    return index >= 0 && index < folder->TaskCount() ? &folder->Tasks(index) : nullptr;
}

void TSelectSchedTaskDialog::SetField(QLabel* field, const std::string& text) {
    const QString full = QStr(text);
    // Texts wider than the label (counted as at least 50 pixels) are cut in the middle, and only
    // then does the tooltip carry the full text.
    const QString shown =
        field->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(field->width(), 50));
    field->setText(shown);
    field->setToolTip(shown == full ? QString() : full);
}

void TSelectSchedTaskDialog::ShowTask() {
    TWinRegisteredTask* task = SelectedTask();
    if (!task) {
        SelectedTaskIndex = -1;
        return;
    }
    TWinTask& d = task->Definition();
    gbDetails->setTitle(QStr(_("Properties of task: ") + task->TaskName()));
    SetField(edUser, d.UserId());
    SetField(edDescription, d.Description());
    SetField(edCreated, d.DateAsString());
    SetField(edCreator, d.Author());
    // Shows the task's selected action, or else the first exec action found by
    // IndexOfNextExecAction(0); with neither, the three fields stay empty.
    const int action = d.SelectedAction() >= 0 ? d.SelectedAction() : d.IndexOfNextExecAction(0);
    SetField(edApplication, action >= 0 ? d.Actions(action).ApplicationPath() : "");
    SetField(edParameters, action >= 0 ? d.Actions(action).Arguments() : "");
    SetField(edWorkDir, action >= 0 ? d.Actions(action).WorkingDirectory() : "");
    lbSchedule->clear();
    for (int i = 0; i < d.TriggerCount(); ++i)
        lbSchedule->addItem(QString::number(i + 1) + ": " + QStr(d.Triggers(i).TriggerString()));
    const TWinTaskStatus status = task->Status();
    const QSignalBlocker block(swEnabled);
    swEnabled->setChecked(status != tsDisabled);
    // The switch reads checked for every state except disabled, but it can be changed only while
    // the task is ready or disabled.
    swEnabled->setEnabled(status == tsReady || status == tsDisabled);
    swEnabled->setText(QStr(status != tsDisabled ? _("Yes") : _("No")));
    swEnabled->setStyleSheet(status != tsDisabled
                                 ? "QCheckBox::indicator { background: #2e9d3a; }"
                                 : "QCheckBox::indicator { background: #c62828; }");
    laStatus->setText(QStr(TaskStatusText(*task)).replace("\r\n", "\n"));
    UpdateRunButton(status);
    // SelectedTaskIndex comes from the task itself, not from the row's stored index.
    SelectedTaskIndex = task->TaskIndex();
}

void TSelectSchedTaskDialog::UpdateRunButton(TWinTaskStatus status) {
    const bool running = status == tsRunning;
    // The button runs a ready task or stops a running one; it is off only for a disabled task.
    btRun->setEnabled(status != tsDisabled);
    btRun->setIcon(style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
    btRun->setText(QStr(running ? _("Stop") : _("Run")));
    btRun->setToolTip(QStr(running ? _("Stop task") : _("Run task")));
}

void TSelectSchedTaskDialog::RunClick() {
    TWinRegisteredTask* task = SelectedTask();
    if (!task)
        return;
    try {
        const TWinTaskStatus status = task->Status();
        // Each action needs confirmation, and other states do nothing. Scheduler errors are shown,
        // and the list is rebuilt from the loaded folder either way.
        if (status == tsReady && ConfirmMessage(this, _("Run selected task?")))
            task->Run();
        else if (status == tsRunning && ConfirmMessage(this, _("Stop selected task?")))
            task->Stop();
    } catch (const ETaskSchedulerError& e) {
        ErrorMessage(this, e.what());
    }
    FillList(false);
}

void TSelectSchedTaskDialog::EnabledClick(bool on) {
    if (TWinRegisteredTask* task = SelectedTask()) {
        try {
            task->SetEnabled(on);
        } catch (const ETaskSchedulerError& e) {
            ErrorMessage(this, e.what());
        }
    }
    // The list is rebuilt even after an error, so the switch is redrawn from the task's status.
    FillList(false);
}

void TSelectSchedTaskDialog::DeleteClick() {
    TWinRegisteredTask* task = SelectedTask();
    if (!task || !ConfirmMessage(this, _("Delete selected task?")))
        return;
    TWinTaskFolder& folder = *FWinTask->TaskFolder();
    if (!folder.DeleteTask(task->TaskName())) {
        ErrorMessage(this, folder.ErrorMessage());
        return;
    }
    // Changed makes Execute return mrYes; if no matching task remains, the dialog closes with
    // mrYes.
    Changed = true;
    if (FillList(true) == 0)
        done(mrYes);
}

void TSelectSchedTaskDialog::HeaderClick(int column) {
    // A second click on the same column flips the order. A new column starts ascending for names
    // and descending otherwise, so a first click on Last run time sorts descending.
    if (column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        FSortOrder = column == colName ? Qt::AscendingOrder : Qt::DescendingOrder;
    FSortColumn = column;
    lvTasks->sortItems(FSortColumn, FSortOrder);
    lvTasks->header()->setSortIndicator(FSortColumn, FSortOrder);
}

void TSelectSchedTaskDialog::TimerTick() {
    TWinTaskFolder* folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!folder)
        return;
    for (int i = 0; i < folder->TaskCount(); ++i) {
        const auto index = static_cast<size_t>(i);
        const TTaskRunInfo info = FWinTask->Service().RunInfo(folder->Tasks(i).TaskName());
        // A task beyond the recorded count, or any change in status or last run time, rebuilds the
        // list once and ends the check.
        if (index >= LastStatus.size() || info.Status != LastStatus[index] ||
            info.LastRunTime != FLastRuns[index]) {
            FillList(false);
            return;
        }
    }
}

void TSelectSchedTaskDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Re-elides the detail fields to fit the new label widths.
    if (FWinTask)
        ShowTask();
}

int SelectScheduledTask(const std::string& ATitle, TWinTaskScheduler& ATaskSchedule,
                        const std::string& AFilter, int& ATrgIndex, int& ATaskIndex) {
    TSelectSchedTaskDialog dialog;
    return dialog.Execute(ATitle, ATaskSchedule, AFilter, ATaskIndex, ATrgIndex);
}

} // namespace tx
