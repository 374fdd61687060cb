/*
 * Builds the main window and wires it up. The constructor parses the options, resolves the
 * settings folders, applies the style, creates the task, interval, next-backup and log boxes and
 * the button row, connects their signals, and only then reads settings and creates the tray icon.
 * Signals are connected before settings are read, so the programmatic changes in ReadSettings
 * already reach the handlers, and FUpdating filters those that must ignore them.
 */
#include "watchdog/windows/WatchdogMain.h"

#include "dialogs/AppStyle.h"
#include "dialogs/DialogTypes.h"
#include "dialogs/HintKey.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"
#include "watchdog/Autostart.h"
#include "watchdog/IntervalText.h"
#include "watchdog/windows/WaitClock.h"
#include "watchdog/windows/WatchdogTray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tx {

namespace {

constexpr int kDesignWidth = 720;
constexpr int kDesignHeight = 600;

QPushButton* Button(QWidget* parent, const char* name, const std::string& text,
                    const std::string& hint = {}) {
    auto* button = new QPushButton(QStr(text), parent);
    button->setObjectName(name);
    // The tooltip is set only when a hint is given.
    if (!hint.empty())
        button->setToolTip(QStr(hint));
    return button;
}

QLabel* InfoLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Selectable so the shown task, destination and method texts can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

TMainForm::TMainForm(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent), FOptions(ParseWatchdogOptions(arguments)) {
    setObjectName("TMainForm");
    setWindowTitle(QStr(_("Direct backup with online monitoring")));
    // Resolve must come before FIniName and ReadSettings, which use the resolved paths.
    FFolders.Resolve(FOptions.Settings);
    FIniName = FFolders.IniName;
    FTxPath = FindEngine();
    const bool darkMode = ReadIniBool(Startup().CfgFile, "Config", "DarkMode", false);
    // The "dark" option, DarkMode from the shared config and the desktop preference together
    // decide the style, applied before any control is created.
    ApplyAppStyle(UseDarkStyle(FOptions.Dark, darkMode, DesktopPrefersDark()));
    CreateControls();
    ConnectControls();
    InstallHintKey(this);
    // A queued call runs Deliver later on this window's thread, not inside whatever code calls the
    // wake function.
    FQueue.SetWake([this] {
        QMetaObject::invokeMethod(
            this, [this] { FQueue.Deliver(); }, Qt::QueuedConnection);
    });
    // One tick per second; the timer is started in StartMonitoring and stopped in StopMonitoring.
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { FMonitor.Tick(); });
    // ReadSettings needs the controls and connections made above; the first window title is
    // replaced by Caption right after.
    ReadSettings();
    setWindowTitle(QStr(Caption()));
    // The tray is created only after ReadSettings, which is why UpdateControls checks FTray for
    // null.
    FTray = std::make_unique<TWatchdogTray>(*this);
    if (AutostartExists())
        SetStartOnLogon(true);
    // The task list and control states are built only once the tasks are loaded and the tray
    // exists.
    CheckTasks();
    UpdateControls();
}

TMainForm::~TMainForm() {
    FTimer.stop();
    // Clearing the wake function stops FQueue from posting deliveries to this window once it is
    // going away.
    FQueue.SetWake(nullptr);
}

std::string TMainForm::Caption() const {
    const TFileVersionInfo info = GetFileVersionInfo();
    // The bit width shown comes from the pointer size this build uses.
    const std::string bits = sizeof(void*) == 8 ? _(" - 64-bit") : _(" - 32-bit");
    return _("File change monitoring with direct backup") + " - " + info.InternalName + bits +
           " (" + VersionText(info.Version) + ")";
}

void TMainForm::CreateControls() {
    auto* top = new QHBoxLayout;
    // The task box and the right column share the width 3 to 2; the log box below takes the
    // remaining height.
    top->addWidget(CreateTaskBox(), 3);
    auto* right = new QVBoxLayout;
    right->addWidget(CreateIntervalBox());
    right->addWidget(CreateBackupBox());
    right->addStretch();
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(CreateLogBox(), 1);
    layout->addLayout(CreateButtonRow());
    // The design size; ReadSettings resizes later when saved sizes are positive.
    resize(kDesignWidth, kDesignHeight);
}

QWidget* TMainForm::CreateTaskBox() {
    auto* box = new QGroupBox(QStr(_("Monitored directories")), this);
    box->setObjectName("gbDirs");
    lbDirs = new QListWidget(box);
    lbDirs->setObjectName("lbDirs");
    btnAdd = Button(box, "btnAdd", _("Add directory"));
    btnRemove = Button(box, "btnRemove", _("Remove directory"));
    bbEdit = Button(box, "bbEdit", _("Edit backup task"));
    bbFilter = Button(box, "bbFilter", _("Show filter settings"));
    laTask = InfoLabel(box, "laTask");
    laDest = InfoLabel(box, "laDest");
    laMethod = InfoLabel(box, "laMethod");
    laCompress = InfoLabel(box, "laCompress");
    edBakCount = new QSpinBox(box);
    edBakCount->setObjectName("edBakCount");
    // 0..3, the same range ReadSavedTasks clamps RetainBak to.
    edBakCount->setRange(0, 3);
    edBakCount->setToolTip(QStr(_("Number of legacy copies to be kept")));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnRemove, bbEdit, bbFilter})
        buttons->addWidget(b);
    auto* versions = new QHBoxLayout;
    versions->addWidget(new QLabel(QStr(_("Kept versions:")), box));
    versions->addWidget(edBakCount);
    versions->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(lbDirs, 1);
    layout->addLayout(buttons);
    for (QLabel* label : {laTask, laDest, laMethod, laCompress})
        layout->addWidget(label);
    layout->addLayout(versions);
    return box;
}

QWidget* TMainForm::CreateIntervalBox() {
    auto* box = new QGroupBox(QStr(_("Backup interval")), this);
    cbPeriodic = new QCheckBox(QStr(_("Enable periodic backups")), box);
    cbPeriodic->setObjectName("cbPeriodic");
    reInterval = new QSpinBox(box);
    reInterval->setObjectName("reInterval");
    cbIntUnit = new QComboBox(box);
    cbIntUnit->setObjectName("cbIntUnit");
    // The item index is cast to TIntervalUnit in IntervalOfControls and UnitChanged, so this order
    // must match that type's values.
    cbIntUnit->addItems({QStr(_("seconds")), QStr(_("minute(s)")), QStr(_("hour(s)"))});
    cbSysTray = new QCheckBox(QStr(_("Keep running in background")), box);
    cbSysTray->setObjectName("cbSysTray");
    auto* row = new QHBoxLayout;
    row->addWidget(reInterval);
    row->addWidget(cbIntUnit, 1);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(cbPeriodic);
    layout->addLayout(row);
    layout->addWidget(cbSysTray);
    return box;
}

QWidget* TMainForm::CreateBackupBox() {
    // Unlike the other boxes, this one is kept in a member.
    gbBackup = new QGroupBox(QStr(_("Next backup")), this);
    gbBackup->setObjectName("gbBackup");
    laCount = new QLabel(gbBackup);
    laCount->setObjectName("laCount");
    laCount->setToolTip(QStr(_("Number of files detected as modified")));
    laTime = new QLabel(gbBackup);
    laTime->setObjectName("laTime");
    btnFiles = Button(gbBackup, "btnFiles", _("Show files"));
    cpWait = new TWaitClock(gbBackup);
    auto* counts = new QHBoxLayout;
    counts->addWidget(laCount, 1);
    counts->addWidget(btnFiles);
    auto* time = new QHBoxLayout;
    time->addWidget(cpWait);
    time->addWidget(laTime, 1);
    auto* layout = new QVBoxLayout(gbBackup);
    layout->addLayout(counts);
    layout->addLayout(time);
    return gbBackup;
}

QWidget* TMainForm::CreateLogBox() {
    auto* box = new QGroupBox(QStr(_("Backup log")), this);
    meLog = new QPlainTextEdit(box);
    meLog->setObjectName("meLog");
    meLog->setReadOnly(true);
    meLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    meLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    btnCopyLog = Button(box, "btnCopyLog", _("Copy log to clipboard"));
    btnClearLog = Button(box, "btnClearLog", _("Clear log"));
    cbWriteLog = new QCheckBox(QStr(_("Write log to file")), box);
    cbWriteLog->setObjectName("cbWriteLog");
    btnShowLog = Button(box, "btnShowLog", _("Show log file"));
    auto* row = new QHBoxLayout;
    row->addWidget(btnCopyLog);
    row->addWidget(btnClearLog);
    row->addStretch();
    row->addWidget(cbWriteLog);
    row->addWidget(btnShowLog);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(meLog, 1);
    layout->addLayout(row);
    return box;
}

QHBoxLayout* TMainForm::CreateButtonRow() {
    bbStart = Button(this, "bbStart", _("Start monitoring"));
    bbStop = Button(this, "bbStop", _("Stop monitoring"));
    bbMenu = Button(this, "bbMenu", _("Menu"), _("Open menu"));
    bbQuit = Button(this, "bbQuit", _("Quit"));
    auto* row = new QHBoxLayout;
    row->addWidget(bbStart);
    row->addWidget(bbStop);
    row->addStretch();
    row->addWidget(bbMenu);
    row->addWidget(bbQuit);
    return row;
}

void TMainForm::ConnectControls() {
    connect(lbDirs, &QListWidget::currentRowChanged, this, [this] { ShowTask(); });
    connect(lbDirs, &QListWidget::itemChanged, this, &TMainForm::TaskItemChanged);
    // Double-click edits only when bbEdit would be enabled by the same test, a selected task
    // without DirWatch.
    connect(lbDirs, &QListWidget::itemDoubleClicked, this, [this] {
        if (TMonTask* task = SelectedTask(); task && !task->DirWatch)
            EditTask();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TMainForm::AddDirectory);
    connect(btnRemove, &QPushButton::clicked, this, &TMainForm::RemoveDirectory);
    connect(bbEdit, &QPushButton::clicked, this, &TMainForm::EditTask);
    connect(bbFilter, &QPushButton::clicked, this, &TMainForm::ShowFilter);
    // Writes the retention straight into the selected task, except while FUpdating is set by
    // ShowTask or ReadSettings.
    connect(edBakCount, &QSpinBox::valueChanged, this, [this](int value) {
        if (TMonTask* task = SelectedTask(); task && !FUpdating)
            task->RetainBak = value;
    });
    connect(cbPeriodic, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(cbIntUnit, &QComboBox::currentIndexChanged, this, &TMainForm::UnitChanged);
    connect(btnFiles, &QPushButton::clicked, this, &TMainForm::ShowFiles);
    connect(btnCopyLog, &QPushButton::clicked, this, &TMainForm::CopyLog);
    connect(btnClearLog, &QPushButton::clicked, meLog, &QPlainTextEdit::clear);
    // The monitor's WriteLog follows the box at once, even while monitoring runs.
    connect(cbWriteLog, &QCheckBox::toggled, this, [this](bool on) { FMonitor.WriteLog = on; });
    connect(btnShowLog, &QPushButton::clicked, this, &TMainForm::ShowLogFile);
    // One button with two meanings, matching the text UpdateControls gives it.
    connect(bbStart, &QPushButton::clicked, this, [this] {
        if (FMonitor.Monitoring())
            RequestBackup();
        else
            StartMonitoring();
    });
    connect(bbStop, &QPushButton::clicked, this, &TMainForm::StopMonitoring);
    // Quit only closes; closeEvent decides between hiding to the tray and ending the program.
    connect(bbQuit, &QPushButton::clicked, this, [this] { close(); });
    connect(bbMenu, &QPushButton::clicked, this, &TMainForm::ShowMenu);
    // Toggling background mode refreshes the Quit button's tooltip through UpdateControls.
    connect(cbSysTray, &QCheckBox::toggled, this, [this] { UpdateControls(); });
}

} // namespace tx
