/*
 * Implements the schedule window. FSchedules is the list in memory: the constructor reads it from
 * the settings file, and WriteSettings writes it back in full on close. Each tree row stores its
 * vector index in UserRole, so SelectedIndex maps the selection back into FSchedules, and FillList
 * rebuilds the rows and button states after each change. ShowSchedule loads the edit fields and
 * EditValues reads them, with Add and Replace checking them through CheckScheduleEdit first. Runs
 * go through the engine runner, scheduled tasks through the optional TPlanerTasks, and shortcuts
 * through the shortcut runner.
 */
#include "scheduling/planer/windows/PlanerMain.h"

#include "dialogs/MsgDialogs.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/MemIniFile.h"
#include "foundation/TxUtils.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"
#include "scheduling/planer/ScheduleCycle.h"
#include "scheduling/planer/ShortcutOptions.h"
#include "scheduling/planer/TaskOptions.h"
#include "scheduling/planer/windows/DesktopIconDlg.h"
#include "scheduling/planer/windows/PlanerPrompts.h"
#include "scheduling/planer/windows/PlanerTasks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace tx {

namespace {

// Looks the English text up in the translation catalog and converts the result for Qt.
QString Tr(const char* english) {
    return QString::fromStdString(_(english));
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(Tr(text), parent);
    button->setObjectName(name);
    return button;
}

// Day number of the clock's local date, passed to RunSchedule as today.
int Today() {
    const LocalDateTime now = CurrentClock().Now();
    return DayNumber(now.year, now.month, now.day);
}

// Columns follow the header order: the name, the task file name without its folder, "A" when a
// scheduled task with this name exists, cycles and steps. They end with the start weekday, shown
// only for weekly schedules with a day set, and Diff or Incr.
QStringList RowTexts(const TSchedTask& s) {
    return {QString::fromStdString(s.SName),
            QString::fromStdString(ExtractFileName(s.Task)),
            s.Active ? "A" : "",
            QString::number(s.Cycles),
            QString::number(s.Steps),
            s.FirstDay > 0 && s.Weekly() ? QString::fromStdString(WeekdayName(s.FirstDay, false))
                                         : QString(),
            s.Diff ? "Diff" : "Incr"};
}

} // namespace

THauptForm::THauptForm(TPlanerSetup setup, QWidget* parent)
    : QWidget(parent), FSetup(std::move(setup)) {
    setObjectName("THauptForm");
    setWindowTitle(Tr("Configure backup schedules"));
    // A job folder stored in the settings file overrides the one from setup and gets a trailing
    // delimiter.
    const TPlanerSettings settings = ReadPlanerSettings(FSetup.IniName);
    FSchedules = settings.Schedules;
    if (!settings.JobDir.empty())
        FSetup.JobDir = IncludeTrailingPathDelimiter(settings.JobDir);
    lvSchedules = new QTreeWidget(this);
    lvSchedules->setObjectName("lvSchedules");
    lvSchedules->setRootIsDecorated(false);
    lvSchedules->setHeaderLabels(
        {Tr("Name"), Tr("Task"), "", Tr("Cycles"), Tr("Steps"), Tr("Start"), Tr("Type")});
    lvSchedules->header()->setStretchLastSection(false);
    lvSchedules->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the Task column stretches; the other columns fit their contents.
    lvSchedules->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvSchedules->setMinimumSize(560, 160);
    connect(lvSchedules, &QTreeWidget::itemSelectionChanged, this, [this] { ShowRow(); });
    connect(lvSchedules, &QTreeWidget::itemDoubleClicked, this, [this] { EditJobClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvSchedules, 1);
    layout->addWidget(BuildEditGroup());
    layout->addWidget(BuildButtons());
    // A saved position is restored only when both coordinates are non-negative.
    if (settings.Top >= 0 && settings.Left >= 0)
        move(settings.Left, settings.Top);
    // Selecting row 0 fires the connected selection signal, so ShowRow loads that schedule into
    // the fields.
    FillList(0);
    // With an empty list, the fields are reset for a first new schedule.
    if (FSchedules.empty())
        NewClick();
}

THauptForm::~THauptForm() = default;

QWidget* THauptForm::BuildEditGroup() {
    auto* group = new QGroupBox(Tr("Schedule settings"), this);
    group->setObjectName("gbSettings");
    auto* form = new QFormLayout(group);
    edName = new QLineEdit(group);
    edName->setObjectName("edName");
    form->addRow(Tr("Name:"), edName);
    edTask = new QLineEdit(group);
    edTask->setObjectName("edTask");
    auto* select = new QToolButton(group);
    select->setObjectName("bbSelectTask");
    select->setText("...");
    select->setToolTip(Tr("Select backup task"));
    connect(select, &QToolButton::clicked, this, [this] { SelectTaskClick(); });
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(edTask, 1);
    taskRow->addWidget(select);
    form->addRow(Tr("Backup task:"), taskRow);
    speCycles = new QSpinBox(group);
    speCycles->setObjectName("speCycles");
    // These ranges bound what EditValues can return: 1 to 499 cycles and 2 to 999 steps.
    speCycles->setRange(1, 499);
    form->addRow(Tr("Number of cycles:"), speCycles);
    speSteps = new QSpinBox(group);
    speSteps->setObjectName("speSteps");
    speSteps->setRange(2, 999);
    form->addRow(Tr("Steps per cycle:"), speSteps);
    cbxFirstDay = new QComboBox(group);
    cbxFirstDay->setObjectName("cbxFirstDay");
    // Index 0 is an empty entry and indexes 1 to 7 are the weekdays, so a combo index equals a
    // FirstDay number.
    cbxFirstDay->addItem(QString());
    for (int day = 1; day <= 7; ++day)
        cbxFirstDay->addItem(QString::fromStdString(WeekdayName(day, true)));
    form->addRow(Tr("Start on:"), cbxFirstDay);
    rbDiff = new QRadioButton(Tr("differential"), group);
    rbDiff->setObjectName("rbDiff");
    rbIncr = new QRadioButton(Tr("incremental"), group);
    rbIncr->setObjectName("rbIncr");
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(rbDiff);
    modeRow->addWidget(rbIncr);
    modeRow->addStretch();
    form->addRow(Tr("Full backup and"), modeRow);
    cbSilent = new QCheckBox(Tr("Silent operation"), group);
    cbSilent->setObjectName("cbSilent");
    form->addRow(QString(), cbSilent);
    connect(speSteps, &QSpinBox::valueChanged, this, [this](int steps) { StepsChanged(steps); });
    // QComboBox::activated fires only on a user choice and not on setCurrentIndex, so
    // FirstDayChanged records only picks the user made.
    connect(cbxFirstDay, &QComboBox::activated, this,
            [this](int index) { FirstDayChanged(index); });
    return group;
}

QWidget* THauptForm::BuildButtons() {
    auto* panel = new QWidget(this);
    auto* grid = new QVBoxLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QHBoxLayout;
    auto* bbNew = Button(panel, "bbNew", "New");
    auto* bbAdd = Button(panel, "bbAdd", "Add");
    bbReplace = Button(panel, "bbReplace", "Replace");
    bbRemove = Button(panel, "bbRemove", "Remove");
    bbEditJob = Button(panel, "bbEditJob", "Edit backup task");
    bbStart = Button(panel, "bbStart", "Start backup");
    for (QPushButton* b : {bbNew, bbAdd, bbReplace, bbRemove, bbEditJob, bbStart})
        edit->addWidget(b);
    auto* tasks = new QHBoxLayout;
    bbCreateTask = Button(panel, "bbCreateTask", "Create Windows Scheduled Task");
    bbEditTask = Button(panel, "bbEditTask", "Edit Windows scheduled task");
    auto* bbShortcut =
        Button(panel, "bbShortcut", "Create desktop shortcut for alternating backup");
    for (QPushButton* b : {bbCreateTask, bbEditTask, bbShortcut})
        tasks->addWidget(b);
    auto* bottom = new QHBoxLayout;
    auto* bbInfo = Button(panel, "bbInfo", "Info about the program");
    auto* bbClose = Button(panel, "bbClose", "Close");
    bottom->addWidget(bbInfo);
    bottom->addStretch();
    bottom->addWidget(bbClose);
    grid->addLayout(edit);
    grid->addLayout(tasks);
    grid->addLayout(bottom);
    connect(bbNew, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(bbAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(bbReplace, &QPushButton::clicked, this, [this] { ReplaceClick(); });
    connect(bbRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(bbEditJob, &QPushButton::clicked, this, [this] { EditJobClick(); });
    connect(bbStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(bbCreateTask, &QPushButton::clicked, this, [this] { CreateTaskClick(); });
    connect(bbEditTask, &QPushButton::clicked, this, [this] { EditTaskClick(); });
    connect(bbShortcut, &QPushButton::clicked, this, [this] { ShortcutClick(); });
    connect(bbInfo, &QPushButton::clicked, this, [this] { InfoClick(); });
    connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
    return panel;
}

void THauptForm::SetTasks(std::unique_ptr<TPlanerTasks> tasks) {
    FTasks = std::move(tasks);
    RefreshActive();
}

void THauptForm::RefreshActive() {
    // A schedule is active when any scheduled-task name equals its name, ignoring case; without
    // attached tasks, no schedule is active.
    const std::vector<std::string> names =
        FTasks ? FTasks->ScheduleNames() : std::vector<std::string>();
    for (TSchedTask& s : FSchedules) {
        s.Active = false;
        for (const std::string& name : names)
            s.Active = s.Active || SameText(name, s.SName);
    }
    // Keeps the current selection, or falls back to row 0 when nothing is selected.
    FillList(SelectedIndex() < 0 ? 0 : SelectedIndex());
}

void THauptForm::FillList(int select) {
    // clear drops the selection, so 'select' decides which row is selected again; an index out of
    // range leaves no row selected.
    lvSchedules->clear();
    for (size_t i = 0; i < FSchedules.size(); ++i) {
        auto* item = new QTreeWidgetItem(lvSchedules, RowTexts(FSchedules[i]));
        // SelectedIndex reads this stored index back to find the schedule.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    if (select >= 0 && select < lvSchedules->topLevelItemCount())
        lvSchedules->setCurrentItem(lvSchedules->topLevelItem(select));
    UpdateButtons();
}

int THauptForm::SelectedIndex() const {
    const QList<QTreeWidgetItem*> items = lvSchedules->selectedItems();
    // Only the first selected row counts; the result is -1 when nothing is selected.
    return items.isEmpty() ? -1 : items.front()->data(0, Qt::UserRole).toInt();
}

void THauptForm::UpdateButtons() {
    const bool selected = SelectedIndex() >= 0;
    for (QPushButton* b : {bbReplace, bbRemove, bbStart, bbEditJob})
        b->setEnabled(selected);
    // The task buttons depend only on whether tasks were attached, not on the selection.
    bbCreateTask->setEnabled(FTasks != nullptr);
    bbEditTask->setEnabled(FTasks != nullptr);
}

void THauptForm::ShowRow() {
    UpdateButtons();
    if (const int index = SelectedIndex(); index >= 0)
        ShowSchedule(FSchedules[static_cast<size_t>(index)]);
}

void THauptForm::ShowSchedule(const TSchedTask& s) {
    edName->setText(QString::fromStdString(s.SName));
    edTask->setText(QString::fromStdString(s.Task));
    speCycles->setValue(s.Cycles);
    // FLastWd is set before the steps so that StepsChanged shows the stored weekday. For a
    // non-weekly schedule, the last weekday is kept.
    if (s.Weekly() && s.FirstDay >= 1 && s.FirstDay <= 7)
        FLastWd = s.FirstDay;
    speSteps->setValue(s.Steps);
    // Also called directly, because setValue emits valueChanged only when the value actually
    // changes.
    StepsChanged(speSteps->value());
    rbDiff->setChecked(s.Diff);
    rbIncr->setChecked(!s.Diff);
    cbSilent->setChecked(s.Silent);
}

void THauptForm::StepsChanged(int steps) {
    cbxFirstDay->setEnabled(steps == 7);
    // Only 7 steps allow a start day. For example, steps 7 with FLastWd 3 selects index 3, while
    // steps 5 shows the empty entry with the box disabled.
    cbxFirstDay->setCurrentIndex(steps == 7 ? FLastWd : 0);
}

void THauptForm::FirstDayChanged(int index) {
    // The empty entry cannot stay chosen for a weekly schedule; picking it moves the combo to
    // index 1.
    if (index == 0)
        cbxFirstDay->setCurrentIndex(1);
    FLastWd = cbxFirstDay->currentIndex();
}

TSchedTask THauptForm::EditValues() const {
    TSchedTask s;
    s.SName = edName->text().trimmed().toStdString();
    s.Task = edTask->text().trimmed().toStdString();
    s.Cycles = speCycles->value();
    s.Steps = speSteps->value();
    // A disabled combo, meaning steps other than 7, yields FirstDay 0.
    s.FirstDay = cbxFirstDay->isEnabled() ? cbxFirstDay->currentIndex() : 0;
    s.Diff = rbDiff->isChecked();
    s.Silent = cbSilent->isChecked();
    return s;
}

// ownRow is the index of the schedule being replaced, or -1 when a new one is added.
bool THauptForm::CheckEdit(int ownRow) {
    const TEditFault fault = CheckScheduleEdit(FSchedules, ownRow, EditValues());
    if (fault.Field == efNone)
        return true;
    ErrorMessage(this, fault.Message);
    // A task fault opens the file dialog. Every other fault moves focus to the name or cycles
    // field, and to the steps field for any field besides those two.
    if (fault.Field == efTask)
        SelectTaskClick();
    else
        (fault.Field == efName     ? static_cast<QWidget*>(edName)
         : fault.Field == efCycles ? static_cast<QWidget*>(speCycles)
                                   : static_cast<QWidget*>(speSteps))
            ->setFocus();
    return false;
}

void THauptForm::NewClick() {
    // With no row selected, the selection-dependent buttons are disabled and Add stores a new
    // entry.
    lvSchedules->clearSelection();
    FLastWd = 1;
    // Loads a default incremental schedule; FLastWd 1 preselects the first weekday if steps are 7.
    ShowSchedule({.Diff = false});
    edName->clear();
    edTask->clear();
    edName->setFocus();
}

void THauptForm::AddClick() {
    if (!CheckEdit(-1))
        return;
    FSchedules.push_back(EditValues());
    // RefreshActive sets the active mark of the new entry; FillList then selects the new last row.
    RefreshActive();
    FillList(static_cast<int>(FSchedules.size()) - 1);
}

void THauptForm::ReplaceClick() {
    const int index = SelectedIndex();
    if (index < 0 || !CheckEdit(index))
        return;
    TSchedTask& s = FSchedules[static_cast<size_t>(index)];
    // The question names the old schedule before the edit overwrites it; declining changes
    // nothing.
    if (!ConfirmMessage(
            this, SafeFormat(_("Replace and reset selected backup schedule \"%s\"?"), {s.SName})))
        return;
    s = EditValues();
    RefreshActive();
    FillList(index);
}

void THauptForm::RemoveClick() {
    const int index = SelectedIndex();
    if (index < 0 ||
        !ConfirmMessage(this, SafeFormat(_("Remove selected backup schedule \"%s\" from list?"),
                                         {FSchedules[static_cast<size_t>(index)].SName})))
        return;
    FSchedules.erase(FSchedules.begin() + index);
    // Selects the row that moved into the removed place, or the new last row. Removing the only
    // row gives -1, which leaves no row selected.
    FillList(std::min(index, static_cast<int>(FSchedules.size()) - 1));
}

void THauptForm::SelectTaskClick() {
    const std::string current = edTask->text().toStdString();
    // The dialog opens in the current task's folder, or in the job folder when the field is empty.
    const std::string start = current.empty() ? FSetup.JobDir : ExtractFileDir(current);
    QFileDialog dialog(this, Tr("Select backup task"), QString::fromStdString(start),
                       QString::fromStdString(SafeFormat(_("Backup tasks (*.%s)"), {"buj"})) +
                           ";;" + Tr("all") + " (*)");
    dialog.setObjectName("dlgSelectTask");
    dialog.setDefaultSuffix("buj");
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Only an accepted dialog that returns a file changes the field.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edTask->setText(dialog.selectedFiles().front());
}

void THauptForm::StartClick() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    TSyslogEventLog log;
    TWindowPlanerPrompts prompts(this);
    // The context points at locals of this method, which are valid only during RunSchedule.
    const TRunContext context{.EnginePath = FSetup.EnginePath,
                              .IniName = FSetup.IniName,
                              .IntAct = FSetup.IntAct,
                              .Wait = FSetup.Wait,
                              .Engine = FEngine,
                              .Log = &log,
                              .Prompts = &prompts};
    RunSchedule(context, FSchedules, index, FSetup.DefOptions, Today());
    // Rebuilds the rows after the run, keeping the same row selected.
    FillList(index);
}

void THauptForm::EditJobClick() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // If no engine path was found, the plain engine name is started instead.
    const std::string engine =
        FSetup.EnginePath.empty() ? std::string(kEngineName) : FSetup.EnginePath;
    int handle = 0;
    // The engine opens the task file with the edit option; a non-zero error is an errno value.
    const int error =
        FEngine->Start(EngineCommandLine(engine, FSchedules[static_cast<size_t>(index)].Task,
                                         {"startapp:txplaner", "edit"}),
                       handle);
    if (error != 0)
        ErrorMessage(this, SafeFormat(_("Error %s on starting \"%s\"!"),
                                      {std::string(std::strerror(error)), engine}));
}

void THauptForm::CreateTaskClick() {
    const std::string name = edName->text().trimmed().toStdString();
    // Does nothing without attached tasks or with an empty name.
    if (!FTasks || name.empty())
        return;
    // A name containing any character from kInvalidTaskNameChars is refused before the task dialog
    // opens.
    if (!ValidTaskName(name)) {
        ErrorMessage(this, SafeFormat(_("\"%s\" contains invalid characters (%s)!"),
                                      {name, kInvalidTaskNameChars}));
        return;
    }
    FTasks->CreateTask(this, name, FSetup.DefOptions, FSetup.JobDir);
    // Refreshes the active marks after the task dialog, since it may have added a task.
    RefreshActive();
}

void THauptForm::EditTaskClick() {
    if (!FTasks)
        return;
    FTasks->EditTask(this, FSetup.JobDir);
    RefreshActive();
}

void THauptForm::ShortcutClick() {
    const std::string name = edName->text().trimmed().toStdString();
    if (name.empty())
        return;
    TShortcutRequest request{ScheduleShortcutName(name), ReducedScheduleName(name),
                             FSetup.DefOptions, 0};
    const std::string caption = _("Create desktop shortcut for alternating backup");
    if (!ExecuteDesktopIconDialog(this, caption, name, request))
        return;
    if (FileExists(DesktopShortcutPath(request.Shortcut)) &&
        !ConfirmMessage(
            this, SafeFormat(_("Replace existing desktop shortcut: %s?"), {request.Shortcut})))
        return;
    TShortcut shortcut{.Name = request.Shortcut,
                       .Target = FSetup.ProgramPath,
                       .Arguments = {name},
                       .Description = request.Description,
                       .WorkingDir = FSetup.JobDir,
                       .Icon = "txplaner",
                       .RunAsAdmin = request.RunAsStat > 0};
    // The arguments are the schedule name, then the edited options split apart, with /interactive
    // always last.
    for (const std::string& option : SplitCommandLine(request.Options))
        shortcut.Arguments.push_back(option);
    shortcut.Arguments.push_back("/interactive");
    // A non-zero result is treated as an errno value for strerror.
    if (const int error = CreateDesktopShortcut(shortcut, FShortcutRunner); error != 0)
        ErrorMessage(this, _("Error creating desktop shortcut!") + "\r\n" + std::strerror(error));
}

void THauptForm::InfoClick() {
    const TFileVersionInfo info = GetFileVersionInfo();
    std::string text = info.InternalName + " - " + VersionText(info.Version);
    // An empty engine path shows the not-found message instead of a path.
    if (FSetup.EnginePath.empty())
        text += "\r\n" + EngineNotFoundMessage();
    else
        text += "\r\n" + std::string(kEngineName) + ": " + FSetup.EnginePath;
    InfoMessage(this, text);
}

bool THauptForm::WriteSettings() {
    TPlanerSettings settings;
    settings.Top = geometry().y();
    settings.Left = geometry().x();
    settings.JobDir = FSetup.JobDir;
    settings.Schedules = FSchedules;
    // A write error is shown and reported as false; any other exception passes through to the
    // caller.
    try {
        WritePlanerSettings(FSetup.IniName, settings);
        return true;
    } catch (const EWriteError& error) {
        ErrorMessage(this, error.what());
        return false;
    }
}

void THauptForm::closeEvent(QCloseEvent* event) {
    // Closing is never refused: the window closes even when writing the settings failed.
    WriteSettings();
    event->accept();
}

} // namespace tx
