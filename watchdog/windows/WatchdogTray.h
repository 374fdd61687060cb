#pragma once
// The watchdog in the notification area: its icon (off, waiting, files pending), the hint
// with the next backup, the balloon, the menu, and the information window a left click
// opens while the main window is hidden.

#include <QDialog>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace tx {

class TMainForm;

// Lists the watched folders and the next backup; offers the main actions.
class TInfoForm : public QDialog {
    Q_OBJECT

public:
    explicit TInfoForm(TMainForm& form);
    void Refresh();

private:
    TMainForm& FForm;
    QLabel* laDirs;
    QLabel* laNext;
};

class TWatchdogTray {
public:
    explicit TWatchdogTray(TMainForm& form);
    ~TWatchdogTray();

    void Refresh();
    void ShowIcon(bool visible);
    void ShowBalloon();
    void ShowInfo();
    QMenu* Menu() const { return FMenu.get(); }
    QSystemTrayIcon& Icon() { return FIcon; }
    TInfoForm* Info() const { return FInfo.get(); }
    // The icon of a state (TTaskBarStatus), drawn: grey off, green waiting, red files
    // pending; kInvalidIcon: a red cross for a task that cannot be watched.
    static constexpr int kInvalidIcon = 3;
    static QIcon StateIcon(int status);

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void BuildMenu();

    TMainForm& FForm;
    QSystemTrayIcon FIcon;
    std::unique_ptr<QMenu> FMenu;
    std::unique_ptr<TInfoForm> FInfo;
    QAction *acBackup = nullptr, *acMonitor = nullptr;
    int FShownStatus = -1;
};

} // namespace tx
