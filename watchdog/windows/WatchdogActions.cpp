/*
 * The main window's behaviour: loading and saving settings through the WatchdogSettings helpers,
 * mirroring FMonitor's tasks in lbDirs, enabling controls by monitor state and selection, starting
 * and stopping monitoring, and closing to the tray. FUpdating is set while the code itself changes
 * controls, so the handlers that check it (TaskItemChanged, UnitChanged, the retention spin box)
 * ignore those changes. Row i of lbDirs always stands for FMonitor.Tasks[i].
 */
#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ShowMemo.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"
#include "watchdog/Autostart.h"
#include "watchdog/IntervalText.h"
#include "watchdog/windows/WaitClock.h"
#include "watchdog/windows/WatchdogMain.h"
#include "watchdog/windows/WatchdogTray.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tx {

std::function<std::string()> TMainForm::ChooseJobHook;
std::function<int(const std::string& commandLine)> TMainForm::EditJobHook;

namespace {

// The status picture of a list line: invalid, backing up, watching, or off.
QIcon TaskIcon(const TMonTask& task) {
    if (task.MonStatus == mtInvalid)
        return TWatchdogTray::StateIcon(TWatchdogTray::kInvalidIcon);
    if (task.RunStatus() == rsBackup)
        return TWatchdogTray::StateIcon(tbsRun);
    return TWatchdogTray::StateIcon(task.RunStatus() == rsWatch ? tbsWait : tbsOff);
}

bool GermanLanguage() {
    return Startup().LangCode == "de";
}

} // namespace

void TMainForm::ReadSettings() {
    const TMemIniFile ini = TUnicodeIniFile::CreateForRead(FIniName);
    // When the ini has no JobDir, the default is "Tresorix" under the user path.
    FConfig = ReadWatchdogConfig(ini, AddPath(FFolders.UserPath, "Tresorix"));
    const TMemIniFile engineIni = TUnicodeIniFile::CreateForRead(FFolders.EngineIni);
    const TEngineDefaults defaults =
        ReadEngineDefaults(engineIni, FFolders.SettingsDir, GermanLanguage());
    // The engine's defaults, log folder and WriteLog flag go into the monitor before any task is
    // created from the saved list.
    FMonitor.Defaults = {.DriveId = defaults.DriveId, .NoCompress = defaults.NoCompress};
    FMonitor.LogDir = defaults.LogDir;
    FMonitor.WriteLog = FConfig.WriteLog;
    // Each restored task starts with its saved pending files in FileList, so changes from the last
    // session still get backed up.
    for (const TSavedTask& saved : ReadSavedTasks(ini)) {
        auto task = std::make_unique<TMonTask>(saved.BackupTask, saved.Directory);
        task->RetainBak = saved.RetainBak;
        task->MonStatus = saved.Enabled ? mtEnabled : mtDisabled;
        for (const std::string& file : saved.Files)
            task->FileList.Add(file);
        FMonitor.Tasks.push_back(std::move(task));
    }
    {
        // FUpdating stays true for this block and is restored at its end, so UnitChanged keeps the
        // saved value instead of resetting to the unit's default.
        const QScopedValueRollback updating(FUpdating, true);
        const TIntervalControls interval = IntervalControlsOf(FConfig.Interval);
        cbPeriodic->setChecked(interval.Periodic);
        cbIntUnit->setCurrentIndex(interval.Unit);
        // Called directly because setCurrentIndex emits no signal when the index does not change;
        // it sets the range before the value, so the value is not clipped to another unit's range.
        UnitChanged(interval.Unit);
        reInterval->setValue(interval.Value);
        // The "hide" option turns background mode on even when the saved flag is off.
        cbSysTray->setChecked(FConfig.SysTray || FOptions.Hide);
        cbWriteLog->setChecked(FConfig.WriteLog);
    }
    if (FConfig.Width > 0 && FConfig.Height > 0)
        resize(FConfig.Width, std::max(FConfig.Height, minimumSizeHint().height()));
    if (FConfig.Left >= 0 && FConfig.Top >= 0)
        move(FConfig.Left, FConfig.Top);
}

TWatchdogConfig TMainForm::CurrentConfig() const {
    // Starts from FConfig so JobDir keeps the value that was read.
    TWatchdogConfig config = FConfig;
    config.Top = y();
    config.Left = x();
    config.Width = width();
    config.Height = height();
    config.Interval = IntervalOfControls();
    config.SysTray = cbSysTray->isChecked();
    config.WriteLog = cbWriteLog->isChecked();
    return config;
}

int TMainForm::IntervalOfControls() const {
    // The inverse of IntervalControlsOf in ReadSettings: the three controls give one interval in
    // seconds.
    return IntervalSeconds({.Periodic = cbPeriodic->isChecked(),
                            .Unit = static_cast<TIntervalUnit>(cbIntUnit->currentIndex()),
                            .Value = reInterval->value()});
}

void TMainForm::SaveSettings() {
    std::vector<TSavedTask> tasks;
    for (const auto& task : FMonitor.Tasks) {
        TSavedTask saved{.BackupTask = task->BuTask,
                         .Directory = task->Dir,
                         .RetainBak = task->RetainBak,
                         .Enabled = task->MonStatus != mtDisabled,
                         .Files = task->FileList.Items()};
        // Files a backup thread is copying stay saved until it ends.
        for (const std::string& file : task->InFlight)
            if (!task->FileList.Contains(file))
                saved.Files.push_back(file);
        tasks.push_back(std::move(saved));
    }
    // The program info is written after WriteWatchdogSettings, which erases every section except
    // "Unicode", so it survives that erase.
    TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FIniName, true);
    WriteWatchdogSettings(ini, CurrentConfig(), tasks);
    const TFileVersionInfo info = GetFileVersionInfo();
    ini.WriteProgramInfo("Program", info.InternalName);
    ini.WriteProgramInfo("Version", info.Version);
    try {
        // UpdateFile writes the content to disk; on EWriteError the message goes to a dialog when
        // the window is visible and to the log pane otherwise, so a save from the tray or at
        // session end never waits on a dialog.
        ini.UpdateFile();
    } catch (const EWriteError& e) {
        if (isVisible())
            ErrorMessage(this, QStr(e.what()));
        else
            ShowLogLine("  *** " + std::string(e.what()));
    }
}

void TMainForm::CheckTasks() {
    // Every task is checked before the list is built, so icons and tooltips show validity; then
    // the first row is selected.
    for (auto& task : FMonitor.Tasks)
        FMonitor.CheckTask(*task);
    FillTaskList();
    if (lbDirs->count() > 0)
        lbDirs->setCurrentRow(0);
}

void TMainForm::FillTaskList() {
    // Rebuilt under FUpdating so setting each check state does not reach TaskItemChanged.
    const QScopedValueRollback updating(FUpdating, true);
    const int row = lbDirs->currentRow();
    lbDirs->clear();
    for (size_t i = 0; i < FMonitor.Tasks.size(); ++i) {
        const TMonTask& task = *FMonitor.Tasks[i];
        // Created in Tasks order; SelectedTask and TaskItemChanged find a task by its row.
        auto* item = new QListWidgetItem(QStr(FMonitor.TaskLine(i)), lbDirs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(task.MonStatus == mtDisabled ? Qt::Unchecked : Qt::Checked);
        item->setIcon(TaskIcon(task));
        if (task.MonStatus == mtInvalid)
            item->setToolTip(QStr(_("Invalid task configuration")));
    }
    // The old row is clamped to the new last row, e.g. row 4 with 3 tasks left selects row 2; with
    // an empty list or no earlier selection it becomes -1, which selects nothing.
    lbDirs->setCurrentRow(std::min(row, lbDirs->count() - 1));
}

TMonTask* TMainForm::SelectedTask() {
    const int row = lbDirs->currentRow();
    // Guards both -1 (no selection) and a row with no matching task.
    if (row < 0 || static_cast<size_t>(row) >= FMonitor.Tasks.size())
        return nullptr;
    return FMonitor.Tasks[static_cast<size_t>(row)].get();
}

void TMainForm::ShowTask() {
    const TMonTask* task = SelectedTask();
    if (!task) {
        for (QLabel* label : {laTask, laDest, laMethod, laCompress})
            label->clear();
    } else {
        laTask->setText(QStr(_("Associated backup task") + ": " + task->BuTask));
        laDest->setText(QStr(_("Destination:") + " " + task->DestDir));
        // An invalid task shows that text whatever DestMode holds; otherwise DestMode 0 means
        // separate directories and any other value the full structure.
        const std::string method = task->MonStatus == mtInvalid ? _("Invalid task configuration")
                                   : task->DestMode == 0 ? _("Separate directories for drives")
                                                         : _("Full original directory structure");
        laMethod->setText(QStr(_("Method: ") + method));
        // Compress 0 means none, 1 gz, and any other value zip.
        laCompress->setText(QStr(task->Compress == 0
                                     ? _("No compression")
                                     : _("Compress files") + " " +
                                           (task->Compress == 1 ? _("as gz") : _("as zip"))));
        // FUpdating stops the spin box handler from writing the shown value back into the task.
        const QScopedValueRollback updating(FUpdating, true);
        edBakCount->setValue(task->RetainBak);
    }
    UpdateControls();
}

void TMainForm::UpdateControls() {
    const bool monitoring = FMonitor.Monitoring();
    const TMonTask* task = SelectedTask();
    // Removing tasks, retention and the interval are locked while monitoring runs; editing is
    // blocked for tasks with DirWatch set.
    btnRemove->setEnabled(!monitoring && task);
    bbEdit->setEnabled(task && !task->DirWatch);
    bbFilter->setEnabled(task && task->MonStatus != mtInvalid);
    edBakCount->setEnabled(task && !monitoring);
    cbPeriodic->setEnabled(!monitoring);
    reInterval->setEnabled(!monitoring && cbPeriodic->isChecked());
    cbIntUnit->setEnabled(!monitoring && cbPeriodic->isChecked());
    bbStart->setText(QStr(monitoring ? _("Start immediate backup") : _("Start monitoring")));
    bbStart->setToolTip(monitoring ? QStr(_("Start immediate backup")) : QString());
    // While monitoring, the button requests an immediate backup, enabled only with files pending
    // and no request already made.
    bbStart->setEnabled(!monitoring || (FMonitor.FileCount > 0 && !FMonitor.InstantBackup));
    bbStop->setEnabled(monitoring);
    bbQuit->setToolTip(QStr(cbSysTray->isChecked() ? _("Move program to background")
                                                   : _("Quit program and save settings")));
    laCount->setText(QStr(monitoring ? PendingText(FMonitor.FileCount) : _("Not scheduled")));
    btnFiles->setEnabled(monitoring);
    // The clock shows only for periodic monitoring (BuInterval > 0); TimeCount is the time left,
    // so elapsed is BuInterval - TimeCount, e.g. 1800 with 1350 left gives 450 elapsed, a quarter
    // circle, red while files are pending.
    const bool periodic = monitoring && FMonitor.BuInterval > 0;
    laTime->setText(monitoring ? QStr(TimeLeftText(FMonitor.TimeCount)) : QString());
    cpWait->setVisible(periodic);
    if (periodic)
        cpWait->SetState(FMonitor.BuInterval - FMonitor.TimeCount, FMonitor.BuInterval,
                         FMonitor.FileCount > 0);
    // The cbPeriodic toggled signal can reach this during ReadSettings in the constructor, before
    // FTray exists, so the null check is needed.
    if (FTray)
        FTray->Refresh();
}

void TMainForm::StateChanged() {
    // Only icons are refreshed, not the whole list, so selection and check states stay untouched;
    // the loop is bounded by both counts.
    UpdateControls();
    for (int i = 0; i < lbDirs->count() && static_cast<size_t>(i) < FMonitor.Tasks.size(); ++i) {
        const TMonTask& task = *FMonitor.Tasks[static_cast<size_t>(i)];
        lbDirs->item(i)->setIcon(TaskIcon(task));
    }
}

TTaskBarStatus TMainForm::TbStatus() const {
    // Tray state: off when not monitoring, run when files are pending, wait otherwise.
    if (!FMonitor.Monitoring())
        return tbsOff;
    return FMonitor.FileCount > 0 ? tbsRun : tbsWait;
}

std::string TMainForm::NextBackupText() const {
    return _("Next backup: ") + TimeLeftText(FMonitor.Monitoring() ? FMonitor.TimeCount : -1) +
           "\n" + PendingText(FMonitor.FileCount);
}

void TMainForm::TaskItemChanged(QListWidgetItem* item) {
    if (FUpdating)
        return;
    const int row = lbDirs->row(item);
    TMonTask& task = *FMonitor.Tasks[static_cast<size_t>(row)];
    const bool checked = item->checkState() == Qt::Checked;
    // While monitoring, the box is set back to the task's state under FUpdating, so the revert
    // does not re-enter this handler; tasks can be switched only when stopped.
    if (FMonitor.Monitoring()) {
        const QScopedValueRollback updating(FUpdating, true);
        item->setCheckState(task.MonStatus == mtDisabled ? Qt::Unchecked : Qt::Checked);
        return;
    }
    FMonitor.SetTaskEnabled(task, checked);
}

void TMainForm::UnitChanged(int unit) {
    const TUnitRange range = UnitRange(static_cast<TIntervalUnit>(unit));
    reInterval->setRange(range.Min, range.Max);
    reInterval->setSingleStep(range.Step);
    // During ReadSettings the saved value is set right after; a change by the user resets the
    // value to the unit's default.
    if (!FUpdating)
        reInterval->setValue(range.Default);
    reInterval->setToolTip(QStr(_("Number of ") + cbIntUnit->itemText(unit).toStdString()));
}

void TMainForm::ShowLogLine(const std::string& line) {
    meLog->appendPlainText(QStr(line));
}

void TMainForm::ShowWarning(const std::string& text) {
    // The notice is not modal and deletes itself when closed, so several can be open and none
    // blocks the one-second timer.
    auto* notice = new QDialog(this);
    notice->setObjectName("TNoticeForm");
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowTitle(QStr(Caption()));
    auto* label = new QLabel(QStr(text), notice);
    auto* close = new QPushButton(QStr(_("Close")), notice);
    connect(close, &QPushButton::clicked, notice, &QDialog::close);
    auto* layout = new QVBoxLayout(notice);
    layout->addWidget(label);
    layout->addWidget(close, 0, Qt::AlignCenter);
    notice->show();
}

void TMainForm::StartMonitoring() {
    // Start returns an error text, empty on success; the list is refilled either way so task
    // states set by Start show up.
    const std::string message = FMonitor.Start(IntervalOfControls());
    FillTaskList();
    if (!message.empty()) {
        ErrorMessage(this, QStr(message));
        return;
    }
    // The timer starts only on success; each tick calls FMonitor.Tick.
    FTimer.start();
    UpdateControls();
    // With background mode on, close() reaches closeEvent, which saves, hides the window and shows
    // the tray icon.
    if (cbSysTray->isChecked() && isVisible())
        close();
}

void TMainForm::StopMonitoring() {
    // The timer stops first so no Tick runs during Stop; Stop is given a callback that processes
    // pending Qt events.
    FTimer.stop();
    FMonitor.Stop([] { QCoreApplication::processEvents(); });
    FillTaskList();
    UpdateControls();
}

void TMainForm::RequestBackup() {
    if (!FMonitor.Monitoring())
        return;
    // Only a flag is set here; this method starts no backup itself.
    FMonitor.InstantBackup = true;
    UpdateControls();
}

void TMainForm::ShowFiles() {
    std::string text;
    for (size_t i = 0; i < FMonitor.Tasks.size(); ++i)
        for (const std::string& file : FMonitor.Tasks[i]->FileList.Items())
            text += NumberedKey("", i + 1, 2) + ": " + file + "\n";
    InfoMessage(this, QStr(text.empty() ? _("No files") : text));
}

void TMainForm::ShowMainWindow() {
    show();
    raise();
    activateWindow();
}

void TMainForm::QuitProgram() {
    if (FMonitor.Monitoring())
        StopMonitoring();
    // Unchecking background mode makes closeEvent really quit instead of hiding to the tray.
    cbSysTray->setChecked(false);
    close();
}

bool TMainForm::StartForced() {
    if (!FOptions.Force)
        return false;
    StartMonitoring();
    // True means monitoring started and StartMonitoring already sent the window to the background,
    // so the caller must not show it.
    return FMonitor.Monitoring() && cbSysTray->isChecked();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Settings are saved on every close, both when hiding and when quitting.
    SaveSettings();
    if (cbSysTray->isChecked()) {
        event->ignore();
        hide();
        FTray->ShowIcon(true);
        FTray->ShowBalloon();
        return;
    }
    FTray->ShowIcon(false);
    event->accept();
    // An explicit quit is needed because closing the last window does not end the program here.
    QCoreApplication::quit();
}

} // namespace tx
