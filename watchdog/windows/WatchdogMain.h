#pragma once
// The watchdog's main window: the monitored folders built from backup jobs, the interval
// and the kept versions, start and stop, an immediate backup and the backup log. It owns
// the monitoring (TMonitor) and delivers its events on the window's thread; while the
// program runs in the background it lives in the notification area (TWatchdogTray).

#include "watchdog/Monitor.h"
#include "watchdog/WatchdogOptions.h"
#include "watchdog/WatchdogSettings.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tx {

class TWaitClock;
class TWatchdogTray;

enum TTaskBarStatus { tbsOff, tbsWait, tbsRun };

class TMainForm : public QWidget, public TMonitorHost {
    Q_OBJECT

public:
    explicit TMainForm(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up with "force": starts monitoring; true when the window is to stay hidden.
    bool StartForced();

    // Actions of the buttons, the tray menu and the information window.
    void StartMonitoring();
    void StopMonitoring();
    void RequestBackup();
    void ShowFiles();
    void ShowMainWindow();
    void QuitProgram();
    void SetStartOnLogon(bool on);
    void AddJob(const std::string& job);

    TMonitor& Monitor() { return FMonitor; }
    TTaskBarStatus TbStatus() const;
    std::string Caption() const;
    // "Next backup: " and the time left, the pending count.
    std::string NextBackupText() const;
    const std::string& IniName() const { return FIniName; }
    TWatchdogTray* Tray() const { return FTray.get(); }
    // Test hooks: the job file "Add directory" takes, the engine's editor.
    static std::function<std::string()> ChooseJobHook;
    static std::function<int(const std::string& commandLine)> EditJobHook;

    void ShowLogLine(const std::string& line) override;
    void SaveSettings() override;
    void ShowWarning(const std::string& text) override;
    void StateChanged() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateTaskBox();
    QWidget* CreateIntervalBox();
    QWidget* CreateBackupBox();
    QWidget* CreateLogBox();
    QHBoxLayout* CreateButtonRow();
    void ConnectControls();
    void ReadSettings();
    TWatchdogConfig CurrentConfig() const;
    void FillTaskList();
    void ShowTask();
    void CheckTasks();
    void UpdateControls();
    void TaskItemChanged(QListWidgetItem* item);
    void AddDirectory();
    void RemoveDirectory();
    void EditTask();
    void ShowFilter();
    void ShowLogFile();
    void CopyLog();
    void UnitChanged(int unit);
    void ShowMenu();
    void ResetSize();
    int IntervalOfControls() const;
    TMonTask* SelectedTask();

    TWatchdogOptions FOptions;
    TSettingsFolders FFolders;
    std::string FIniName;
    std::string FTxPath;
    TEventQueue FQueue;
    TMonitor FMonitor{FQueue, *this};
    TWatchdogConfig FConfig;
    QTimer FTimer;
    bool FUpdating = false;
    std::unique_ptr<TWatchdogTray> FTray;

    QListWidget* lbDirs = nullptr;
    QPushButton *btnAdd = nullptr, *btnRemove = nullptr, *bbEdit = nullptr, *bbFilter = nullptr;
    QLabel *laTask = nullptr, *laDest = nullptr, *laMethod = nullptr, *laCompress = nullptr;
    QSpinBox* edBakCount = nullptr;
    QCheckBox *cbPeriodic = nullptr, *cbSysTray = nullptr, *cbWriteLog = nullptr;
    QSpinBox* reInterval = nullptr;
    QComboBox* cbIntUnit = nullptr;
    QGroupBox* gbBackup = nullptr;
    QLabel *laCount = nullptr, *laTime = nullptr;
    QPushButton* btnFiles = nullptr;
    TWaitClock* cpWait = nullptr;
    QPlainTextEdit* meLog = nullptr;
    QPushButton *btnCopyLog = nullptr, *btnClearLog = nullptr, *btnShowLog = nullptr;
    QPushButton *bbStart = nullptr, *bbStop = nullptr, *bbQuit = nullptr, *bbMenu = nullptr;
};

} // namespace tx
