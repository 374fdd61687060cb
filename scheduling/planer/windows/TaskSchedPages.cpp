// The wizard's pages and controls.

#include "scheduling/planer/windows/TaskSchedDlg.h"

#include "platform/Calendar.h"
#include "platform/Translation.h"
#include "scheduling/planer/TriggerValues.h"
#include "scheduling/planer/windows/ErrorActionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tx {

namespace {

// Translates an English text and converts it for Qt widgets.
QString Tr(const char* english) {
    return QString::fromStdString(_(english));
}

// Sets the object name and returns the same widget, so that creating and naming a control fit in
// one expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The order of the items is the index the code reads back, for example rgEnd index 0 is "None".
// Each item is translated once, when the box is built.
QComboBox* Items(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = Named(new QComboBox(parent), name);
    for (const char* item : items)
        box->addItem(Tr(item));
    return box;
}

// Every item gets an unchecked user-checkable box. Callers go by row position, so the row order
// gives each item its meaning.
QListWidget* CheckList(QWidget* parent, const char* name, const QStringList& items) {
    auto* list = Named(new QListWidget(parent), name);
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// A value with its unit box: "hour(s)", "minute(s)", "seconds(s)".
QWidget* DelayRow(QWidget* parent, QCheckBox* box, QSpinBox* spin, QComboBox* unit) {
    // Puts the check box, the value box and the unit box in one row without margins, so the row
    // lines up with the panel's other widgets.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(spin);
    layout->addWidget(unit);
    layout->addStretch();
    // Choosing a unit resets the value box to that unit's defaults: UnitDefault gives the maximum
    // and start value, and UnitStep gives the step. The combo index is cast to TTimeUnit, so the
    // unit items must keep TTimeUnit's order. activated fires only on a user's choice, not when
    // code sets the index.
    QObject::connect(unit, &QComboBox::activated, spin, [spin, unit](int index) {
        const TUnitValue start = UnitDefault(static_cast<TTimeUnit>(index));
        spin->setMaximum(start.Maximum);
        spin->setSingleStep(UnitStep(start.Unit));
        spin->setValue(start.Value);
        spin->setToolTip(Tr("Number of ") + unit->currentText());
    });
    return row;
}

} // namespace

// The order of pages in pcPages is the index used by ShowPage and NextClick: 0 options, 1
// schedule, 2 account.
void TTaskScheduleDialog::BuildControls() {
    pcPages = Named(new QStackedWidget(this), "pcPages");
    pcPages->addWidget(BuildOptionsPage());
    pcPages->addWidget(BuildSchedulePage());
    pcPages->addWidget(BuildAccountPage());
    btnBack = Named(new QPushButton(Tr("Back"), this), "btnBack");
    btnNext = Named(new QPushButton(Tr("Next"), this), "btnNext");
    auto* btnCancel = Named(new QPushButton(Tr("Cancel"), this), "btnCancel");
    btnNext->setDefault(true);
    // Back goes from page 2 to 1 and from any other page to 0; ShowPage then disables Back where
    // no earlier page may be shown.
    connect(btnBack, &QPushButton::clicked, this,
            [this] { ShowPage(pcPages->currentIndex() == 2 ? 1 : 0); });
    connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
    // Cancel rejects the dialog, so Execute returns mrCancel without calling Save.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPages, 1);
    layout->addLayout(buttons);
}

// The task name is read-only because ChooseTask sets it; Execute sets the text of laTasks for each
// action.
QWidget* TTaskScheduleDialog::BuildOptionsPage() {
    auto* page = Named(new QWidget(this), "tsOptions");
    auto* form = new QFormLayout(page);
    edJobName = Named(new QLineEdit(page), "edJobName");
    edJobName->setReadOnly(true);
    form->addRow(Tr("Name of scheduled task:"), edJobName);
    leDesc = Named(new QLineEdit(page), "leDesc");
    form->addRow(Tr("Description:"), leDesc);
    laTasks = new QLabel(page);
    edTasks = Named(new QLineEdit(page), "edTasks");
    btnTask = Named(new QPushButton("...", page), "btnTask");
    auto* tasks = new QHBoxLayout;
    tasks->addWidget(edTasks, 1);
    tasks->addWidget(btnTask);
    form->addRow(laTasks, tasks);
    cbHide = Named(new QCheckBox(Tr("No splash screen"), page), "cbHide");
    cbParallel = Named(new QCheckBox(Tr("Parallel processing of tasks"), page), "cbParallel");
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cbHide);
    boxes->addWidget(cbParallel);
    boxes->addStretch();
    form->addRow(QString(), boxes);
    // The order of these items is the Prompt value stored in the options and passed to
    // PromptClosesItself.
    cbxPrompt = Items(page, "cbxPrompt",
                      {"Wait for prompt", "Close automatically", "Not visible",
                       "Wait only on errors", "Not visible except on errors"});
    reWait = Named(new QSpinBox(page), "reWait");
    // The wait time ranges from 1 to 99.
    reWait->setRange(1, 99);
    auto* status = new QHBoxLayout;
    status->addWidget(cbxPrompt, 1);
    status->addWidget(new QLabel(Tr("Close after:"), page));
    status->addWidget(reWait);
    form->addRow(Tr("Status window"), status);
    cbxPriority = Items(page, "cbxPriority", {"Normal", "Low", "High"});
    form->addRow(Tr("Process priority"), cbxPriority);
    cbLog = Items(page, "cbLog", {"As in task", "Short", "Long", "Verbose"});
    form->addRow(Tr("Log mode"), cbLog);
    // The index of rgEnd is stored as End; 0 means no action after the run, which keeps btnErrors
    // disabled.
    rgEnd = Items(page, "rgEnd", {"None", "Standby", "Hibernate", "Logoff", "Shutdown", "Restart"});
    btnErrors = Named(new QPushButton(Tr("Error handling"), page), "btnErrors");
    auto* end = new QHBoxLayout;
    end->addWidget(rgEnd, 1);
    end->addWidget(btnErrors);
    form->addRow(Tr("Subsequent action"), end);
    edIniFile = Named(new QLineEdit(page), "edIniFile");
    form->addRow(Tr("Ini file:"), edIniFile);
    edUserOptions = Named(new QLineEdit(page), "edUserOptions");
    form->addRow(Tr("User defined parameters"), edUserOptions);
    // A read-only preview that only UpdateOptions writes.
    edOptions = Named(new QLineEdit(page), "edOptions");
    edOptions->setReadOnly(true);
    form->addRow(Tr("Command line parameters:"), edOptions);
    edWorkDir = Named(new QLineEdit(page), "edWorkDir");
    form->addRow(Tr("Start in (optional):"), edWorkDir);
    // Each of these option controls refreshes the preview whenever it changes.
    for (QComboBox* box : {cbxPrompt, cbxPriority, cbLog, rgEnd})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateOptions(); });
    connect(cbHide, &QCheckBox::toggled, this, [this] { UpdateOptions(); });
    connect(cbParallel, &QCheckBox::toggled, this, [this] { UpdateOptions(); });
    connect(reWait, &QSpinBox::valueChanged, this, [this] { UpdateOptions(); });
    // The error-handling dialog opens only when a subsequent action is chosen. It edits ActErr in
    // place, and a true result refreshes the preview, so ReadOptions and CommandLine then carry
    // the new value.
    connect(btnErrors, &QPushButton::clicked, this, [this] {
        if (rgEnd->currentIndex() > 0 &&
            ExecuteErrorActionDialog(this, btnErrors->mapToGlobal(QPoint(0, btnErrors->height())),
                                     rgEnd->currentText().toStdString(), ActErr))
            UpdateOptions();
    });
    return page;
}

QWidget* TTaskScheduleDialog::BuildSchedulePage() {
    auto* page = Named(new QWidget(this), "tsSchedule");
    auto* layout = new QVBoxLayout(page);
    laTrigger = Named(new QLabel(page), "laTrigger");
    QFont bold = laTrigger->font();
    bold.setBold(true);
    laTrigger->setFont(bold);
    // Items 0 to 3 match the panels of pcTrigger one to one; logon (4) and wake-up (5) share the
    // event panel at 4.
    rgCycle = Items(
        page, "rgCycle",
        {"Daily", "Weekly", "Monthly", "One time only", "On logon", "On waking up the computer"});
    cbEnabled = Named(new QCheckBox(Tr("Schedule enabled"), page), "cbEnabled");
    dtpDate = Named(new QDateEdit(page), "dtpDate");
    dtpDate->setCalendarPopup(true);
    // A short locale format with a two-digit year is widened to four digits, for example
    // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already holds yyyy is kept.
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains("yyyy"))
        dateFormat.replace("yy", "yyyy");
    dtpDate->setDisplayFormat(dateFormat);
    dtpTime = Named(new QTimeEdit(page), "dtpTime");
    // The time is shown on a 24-hour clock with seconds.
    dtpTime->setDisplayFormat("HH:mm:ss");
    auto* form = new QFormLayout;
    form->addRow(laTrigger);
    form->addRow(Tr("Perform this task:"), rgCycle);
    auto* start = new QHBoxLayout;
    start->addWidget(dtpDate);
    start->addWidget(dtpTime);
    start->addStretch();
    form->addRow(Tr("Start:"), start);
    form->addRow(QString(), cbEnabled);
    layout->addLayout(form);
    pcTrigger = Named(new QStackedWidget(page), "pcTrigger");
    pcTrigger->addWidget(BuildDailyPanel());
    pcTrigger->addWidget(BuildWeeklyPanel());
    pcTrigger->addWidget(BuildMonthlyPanel());
    pcTrigger->addWidget(BuildOncePanel());
    pcTrigger->addWidget(BuildEventPanel());
    layout->addWidget(pcTrigger, 1);
    auto* advanced = Named(new QPushButton(Tr("Advanced settings ..."), page), "btnAdvanced");
    layout->addWidget(advanced, 0, Qt::AlignLeft);
    // The advanced dialog edits AdvSet in place; FillFromTask fills AdvSet and Save writes it
    // back.
    connect(advanced, &QPushButton::clicked, this,
            [this] { ExecuteAdvancedScheduleDialog(this, AdvSet); });
    // Item 5 is clamped to panel 4. That panel then shows the event buttons for wake-up, or the
    // logon user's label for logon.
    connect(rgCycle, &QComboBox::currentIndexChanged, this, [this](int item) {
        pcTrigger->setCurrentIndex(std::min(item, 4));
        const bool wake = item == 5;
        laEvent->setText(wake ? Tr("On waking up the computer:") : Tr("On logon of:"));
        btnUserEvent->setVisible(wake);
        btnResetEvent->setVisible(wake);
        laLogonUser->setVisible(!wake);
    });
    return page;
}

// reDays ranges from 2 to 99, since a single day is the rbEveryDay choice; it is enabled only
// while rbEvery is checked.
QWidget* TTaskScheduleDialog::BuildDailyPanel() {
    auto* panel = Named(new QGroupBox(Tr("Daily"), this), "gbDaily");
    auto* column = new QVBoxLayout(panel);
    auto* layout = new QHBoxLayout;
    column->addLayout(layout);
    column->addStretch();
    rbEveryDay = Named(new QRadioButton(Tr("Every day"), panel), "rbEveryDay");
    rbEvery = Named(new QRadioButton(Tr("Every"), panel), "rbEvery");
    reDays = Named(new QSpinBox(panel), "reDays");
    reDays->setRange(2, 99);
    layout->addWidget(rbEveryDay);
    layout->addWidget(rbEvery);
    layout->addWidget(reDays);
    layout->addWidget(new QLabel(Tr("days"), panel));
    layout->addStretch();
    connect(rbEvery, &QRadioButton::toggled, reDays, &QWidget::setEnabled);
    return panel;
}

// The seven day boxes sit four to a row below the interval: day index d goes to row 1 + d/4 and
// column d%4, so index 5 is at row 2, column 1. cbWeekday[d] is day d+1 of WeekdayName.
QWidget* TTaskScheduleDialog::BuildWeeklyPanel() {
    auto* panel = Named(new QGroupBox(Tr("Weekly"), this), "gbWeekly");
    auto* grid = new QGridLayout(panel);
    reWeeks = Named(new QSpinBox(panel), "reWeeks");
    reWeeks->setRange(1, 99);
    grid->addWidget(new QLabel(Tr("Every"), panel), 0, 0);
    grid->addWidget(reWeeks, 0, 1);
    grid->addWidget(new QLabel(Tr("week(s) on:"), panel), 0, 2, 1, 2);
    for (int day = 0; day < 7; ++day) {
        cbWeekday[day] = new QCheckBox(QString::fromStdString(WeekdayName(day + 1, true)), panel);
        cbWeekday[day]->setObjectName(QString("cbWeekday%1").arg(day + 1));
        grid->addWidget(cbWeekday[day], 1 + day / 4, day % 4);
    }
    grid->setRowStretch(3, 1);
    return panel;
}

// clbDays holds the days 1 to 31 at rows 0 to 30 and "Last" at row 31; clbWeeks holds five rows,
// from the first week to the last.
QWidget* TTaskScheduleDialog::BuildMonthlyPanel() {
    auto* panel = Named(new QGroupBox(Tr("Monthly"), this), "gbMonthly");
    auto* grid = new QGridLayout(panel);
    rbDays = Named(new QRadioButton(Tr("Days:"), panel), "rbDays");
    rbOn = Named(new QRadioButton(Tr("On:"), panel), "rbOn");
    QStringList days;
    for (int day = 1; day <= 31; ++day)
        days << QString::number(day);
    days << Tr("Last");
    clbDays = CheckList(panel, "clbDays", days);
    clbWeeks = CheckList(panel, "clbWeeks",
                         {Tr("First"), Tr("Second"), Tr("Third"), Tr("Fourth"), Tr("Last")});
    QStringList weekdays;
    for (int day = 1; day <= 7; ++day)
        weekdays << QString::fromStdString(WeekdayName(day, true));
    clbWeekdays = CheckList(panel, "clbWeekdays", weekdays);
    for (QListWidget* list : {clbDays, clbWeeks, clbWeekdays})
        list->setMaximumHeight(110);
    grid->addWidget(rbDays, 0, 0);
    grid->addWidget(clbDays, 1, 0);
    grid->addWidget(rbOn, 0, 1, 1, 2);
    grid->addWidget(clbWeeks, 1, 1);
    grid->addWidget(clbWeekdays, 1, 2);
    auto* months = new QGridLayout;
    // The month boxes sit six to a row: month index m goes to row m/6 and column m%6.
    for (int month = 0; month < 12; ++month) {
        cbMonth[month] = new QCheckBox(QString::fromStdString(MonthName(month + 1)), panel);
        cbMonth[month]->setObjectName(QString("cbMonth%1").arg(month + 1));
        months->addWidget(cbMonth[month], month / 6, month % 6);
        // Unchecking the last checked month checks the first month box again, so at least one
        // month stays selected. That setChecked fires toggled once more, finds a checked box and
        // stops.
        connect(cbMonth[month], &QCheckBox::toggled, this, [this](bool) {
            bool any = false;
            for (QCheckBox* box : cbMonth)
                any = any || box->isChecked();
            if (!any)
                cbMonth[0]->setChecked(true);
        });
    }
    grid->addLayout(months, 2, 0, 1, 3);
    // Choosing "Days" enables only the day list, and choosing "On" enables only the week and
    // weekday lists.
    connect(rbDays, &QRadioButton::toggled, this, [this](bool days) {
        clbDays->setEnabled(days);
        clbWeeks->setEnabled(!days);
        clbWeekdays->setEnabled(!days);
    });
    return panel;
}

// Holds only the random-delay row; the unit box drives the value box's range through DelayRow.
QWidget* TTaskScheduleDialog::BuildOncePanel() {
    auto* panel = Named(new QGroupBox(Tr("One time only"), this), "gbOnce");
    auto* layout = new QVBoxLayout(panel);
    cbRandom = Named(new QCheckBox(Tr("Random delay:"), panel), "cbRandom");
    reRandom = Named(new QSpinBox(panel), "reRandom");
    cbxRandomUnit = Items(panel, "cbxRandomUnit", {"hour(s)", "minute(s)", "seconds(s)"});
    layout->addWidget(DelayRow(panel, cbRandom, reRandom, cbxRandomUnit));
    layout->addStretch();
    return panel;
}

// The panel is shared by the logon and wake-up triggers; the handler on rgCycle sets its label
// text and decides which of its widgets are shown.
QWidget* TTaskScheduleDialog::BuildEventPanel() {
    auto* panel = Named(new QGroupBox(this), "gbEvent");
    auto* layout = new QVBoxLayout(panel);
    laEvent = Named(new QLabel(panel), "laEvent");
    laLogonUser = Named(new QLabel(panel), "laLogonUser");
    cbActivate = Named(new QCheckBox(Tr("Activate:"), panel), "cbActivate");
    cbDelay = Named(new QCheckBox(Tr("Delay task for:"), panel), "cbDelay");
    reDelay = Named(new QSpinBox(panel), "reDelay");
    cbxDelayUnit = Items(panel, "cbxDelayUnit", {"hour(s)", "minute(s)", "seconds(s)"});
    btnUserEvent = Named(new QPushButton(Tr("User defined event"), panel), "btnUserEvent");
    btnResetEvent = Named(new QPushButton(Tr("Reset to default event"), panel), "btnResetEvent");
    auto* events = new QHBoxLayout;
    events->addWidget(btnUserEvent);
    events->addWidget(btnResetEvent);
    events->addStretch();
    layout->addWidget(laEvent);
    layout->addWidget(laLogonUser);
    layout->addWidget(cbActivate);
    layout->addWidget(DelayRow(panel, cbDelay, reDelay, cbxDelayUnit));
    layout->addLayout(events);
    layout->addStretch();
    // Replaces the current query with the default wake-up query.
    connect(btnResetEvent, &QPushButton::clicked, this, [this] { wut = kDefaultWakeQuery; });
    // The query is shown one element per line by breaking it between "><", and every newline is
    // removed again on OK; for example, "<A><B>" is edited as two lines and stored as "<A><B>".
    // Cancel leaves wut unchanged.
    connect(btnUserEvent, &QPushButton::clicked, this, [this] {
        QString query = QString::fromStdString(wut).replace("><", ">\n<");
        bool ok = false;
        query = QInputDialog::getMultiLineText(this, laEvent->text(),
                                               Tr("Query string to select the event:"), query, &ok);
        if (ok)
            wut = query.remove('\n').toStdString();
    });
    return panel;
}

// Only the logged-on-user option exists, and it starts checked; edUser is read-only and
// FillFromTask fills it.
QWidget* TTaskScheduleDialog::BuildAccountPage() {
    auto* page = Named(new QWidget(this), "tsAccount");
    auto* layout = new QVBoxLayout(page);
    auto* logged = Named(new QRadioButton(Tr("As logged-on user"), page), "rbLoggedOn");
    logged->setChecked(true);
    edUser = Named(new QLineEdit(page), "edUser");
    edUser->setReadOnly(true);
    cbRunLevel = Named(new QCheckBox(Tr("Run with highest privileges"), page), "cbRunLevel");
    auto* form = new QFormLayout;
    form->addRow(logged);
    form->addRow(Tr("User:"), edUser);
    form->addRow(cbRunLevel);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

} // namespace tx
