/*
 * Draws and drives the notification-area presence and the information window. TWatchdogTray owns
 * the icon, its context menu and a lazily created TInfoForm. Every menu action and button calls
 * back into TMainForm. Connections use the form as their context object, so they end with the
 * form. Refresh syncs the menu texts, icon, tooltip and a visible information window with the
 * monitor state, and is expected to be called whenever that state changes.
 */
#include "watchdog/windows/WatchdogTray.h"

#include "dialogs/DialogTypes.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"
#include "watchdog/IntervalText.h"
#include "watchdog/windows/WatchdogMain.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tx {

namespace {

QPushButton* InfoButton(QWidget* parent, const char* name, const std::string& text) {
    auto* button = new QPushButton(QStr(text), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// Has no parent, so it is a top-level window; its lifetime is managed by the tray's unique_ptr.
TInfoForm::TInfoForm(TMainForm& form) : QDialog(nullptr), FForm(form) {
    setObjectName("TInfoForm");
    setWindowTitle(QStr(form.Caption()));
    laDirs = new QLabel(this);
    laDirs->setObjectName("laDirs");
    laNext = new QLabel(this);
    laNext->setObjectName("laNext");
    auto* edit = InfoButton(this, "btnEdit", _("Edit monitoring"));
    auto* files = InfoButton(this, "btnFiles", _("Show files"));
    auto* backup = InfoButton(this, "btnBackup", _("Start immediate backup"));
    auto* close = InfoButton(this, "btnClose", _("Close"));
    connect(edit, &QPushButton::clicked, this, [this] {
        hide();
        FForm.ShowMainWindow();
    });
    connect(files, &QPushButton::clicked, this, [this] { FForm.ShowFiles(); });
    connect(backup, &QPushButton::clicked, this, [this] { FForm.RequestBackup(); });
    // Close only hides the dialog, so ShowInfo can show the same instance again.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {edit, files, backup, close})
        buttons->addWidget(b);
    auto* caption = new QLabel(QStr("<b>" + _("Monitored directories") + "</b>"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(laDirs);
    layout->addWidget(laNext);
    layout->addLayout(buttons);
}

void TInfoForm::Refresh() {
    std::string lines;
    const TMonitor& monitor = FForm.Monitor();
    for (size_t i = 0; i < monitor.Tasks.size(); ++i) {
        const TMonTask& task = *monitor.Tasks[i];
        // Only enabled tasks that have DirWatch set are listed. The ordinal comes from the task's
        // position in Tasks, so skipped tasks leave gaps: if only the second task qualifies, it is
        // shown with the ordinal for 2.
        if (task.MonStatus == mtEnabled && task.DirWatch)
            lines += OrdinalText(static_cast<int>(i + 1)) + _("Directory") + ": " + task.Dir + "\n";
    }
    if (lines.empty())
        lines = _("The monitoring is not active!");
    else
        lines.pop_back();
    laDirs->setText(QStr(lines));
    laNext->setText(QStr(FForm.NextBackupText()));
}

TWatchdogTray::TWatchdogTray(TMainForm& form) : FForm(form) {
    // The menu must exist before it is attached, and Refresh needs acBackup and acMonitor, which
    // BuildMenu creates.
    BuildMenu();
    FIcon.setContextMenu(FMenu.get());
    QObject::connect(&FIcon, &QSystemTrayIcon::activated, &form,
                     [this](QSystemTrayIcon::ActivationReason r) { Activated(r); });
    Refresh();
}

TWatchdogTray::~TWatchdogTray() {
    FIcon.hide();
}

QIcon TWatchdogTray::StateIcon(int status) {
    static const QColor kColours[] = {QColor(140, 140, 140), QColor(40, 170, 60),
                                      QColor(220, 40, 40)};
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    // kInvalidIcon draws a red cross on the white disc instead of a coloured centre.
    if (status == kInvalidIcon) {
        painter.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(11, 11, 21, 21);
        painter.drawLine(21, 11, 11, 21);
        return QIcon(pixmap);
    }
    painter.setPen(Qt::NoPen);
    // The colour index follows TTaskBarStatus order (off, wait, run). Out-of-range values are
    // clamped, so they draw grey or red.
    painter.setBrush(kColours[std::clamp(status, 0, 2)]);
    painter.drawEllipse(QRectF(9, 9, 14, 14));
    return QIcon(pixmap);
}

void TWatchdogTray::BuildMenu() {
    FMenu = std::make_unique<QMenu>();
    FMenu->setObjectName("pmTray");
    QAction* engine = FMenu->addAction(StateIcon(1), QStr(_("Tresorix")));
    engine->setObjectName("acTresorix");
    QFont bold = engine->font();
    bold.setBold(true);
    engine->setFont(bold);
    // Opens the engine file that FindEngine reports through the desktop's file handling; if none
    // is found, nothing happens.
    QObject::connect(engine, &QAction::triggered, &FForm, [] {
        if (const std::string engine = FindEngine(); !engine.empty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QStr(engine)));
    });
    FMenu->addSeparator();
    acBackup = FMenu->addAction(QStr(_("Start immediate backup")));
    acBackup->setObjectName("acBackup");
    QObject::connect(acBackup, &QAction::triggered, &FForm, [this] { FForm.RequestBackup(); });
    acMonitor = FMenu->addAction(QStr(_("Start monitoring")));
    acMonitor->setObjectName("acMonitor");
    // One action toggles monitoring; Refresh changes its text to match the current state.
    QObject::connect(acMonitor, &QAction::triggered, &FForm, [this] {
        if (FForm.Monitor().Monitoring())
            FForm.StopMonitoring();
        else
            FForm.StartMonitoring();
    });
    QAction* edit = FMenu->addAction(QStr(_("Edit monitoring")));
    edit->setObjectName("acEdit");
    QObject::connect(edit, &QAction::triggered, &FForm, [this] { FForm.ShowMainWindow(); });
    QAction* quit = FMenu->addAction(QStr(_("Quit monitoring")));
    quit->setObjectName("acQuit");
    QObject::connect(quit, &QAction::triggered, &FForm, [this] { FForm.QuitProgram(); });
    FMenu->addSeparator();
    FMenu->addAction(QStr(_("Cancel")))->setObjectName("acCancel");
}

void TWatchdogTray::Refresh() {
    const TMonitor& monitor = FForm.Monitor();
    // Immediate backup is offered only while monitoring runs and files are pending.
    acBackup->setEnabled(monitor.Monitoring() && monitor.FileCount > 0);
    acMonitor->setText(QStr(monitor.Monitoring() ? _("Stop monitoring") : _("Start monitoring")));
    const int status = FForm.TbStatus();
    // The icon is redrawn only when the status changes. FShownStatus starts at -1, so the first
    // Refresh always sets it.
    if (status != FShownStatus)
        FIcon.setIcon(StateIcon(status));
    FShownStatus = status;
    const TFileVersionInfo info = GetFileVersionInfo();
    FIcon.setToolTip(QStr(info.InternalName + " " + VersionText(info.Version) + "\n" +
                          FForm.NextBackupText() + " " + _("recognized as changed")));
    // A hidden information window is not updated; ShowInfo refreshes it before showing it.
    if (FInfo && FInfo->isVisible())
        FInfo->Refresh();
}

void TWatchdogTray::ShowIcon(bool visible) {
    FIcon.setVisible(visible);
    // Without a notification area the hidden program would be out of reach: its
    // information window stands in for the icon.
    if (visible && !QSystemTrayIcon::isSystemTrayAvailable())
        ShowInfo();
}

void TWatchdogTray::ShowBalloon() {
    FIcon.showMessage(QStr(GetFileVersionInfo().InternalName),
                      QStr(_("monitors selected directories and backs up changed files "
                             "automatically!")),
                      QSystemTrayIcon::Information, 5000);
}

void TWatchdogTray::ShowInfo() {
    // The window is created on first use and reused afterwards.
    if (!FInfo)
        FInfo = std::make_unique<TInfoForm>(FForm);
    FInfo->Refresh();
    FInfo->show();
    FInfo->raise();
    FInfo->activateWindow();
}

void TWatchdogTray::Activated(QSystemTrayIcon::ActivationReason reason) {
    // Only a plain activation (Trigger) is handled; other activations such as the context click
    // are left to the attached menu.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (FForm.isVisible()) {
        FForm.raise();
        FForm.activateWindow();
    } else {
        ShowInfo();
    }
}

} // namespace tx
