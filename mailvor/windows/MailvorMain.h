#pragma once
// Mailvor's main window: backs up and restores one Thunderbird profile at a time.

#include "foundation/SettingsFolders.h"
#include "mailvor/BackupSettings.h"
#include "mailvor/MailvorOptions.h"
#include "mailvor/MailvorSettings.h"
#include "mailvor/ThunderbirdProfiles.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tx {

class TSelectProfileDialog;
class TMailvorPrompts;
class TUnattendedPrompts;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Creates the window after the program's start-up: settles the settings folders,
    // reads the settings and the Thunderbird profiles. Arguments exclude the program.
    explicit TMainForm(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The unattended run of the option "force", before the window is shown: backs up,
    // carries out the end action and gives the program's exit code (non-zero after any
    // error); none without "force". 'otherInstance': another Mailvor of the user runs.
    std::optional<int> CheckForce(bool otherInstance);

    // An error message at the window, or, while it is hidden, a message of its own that
    // names the program.
    void ShowError(const std::string& Text);
    void ShowInfo(const std::string& Text);
    TSelectProfileDialog& SelectProfileDialog();
    // Where dialogs open: at the top panel while the window is on screen, else centred on
    // the window.
    QPoint DialogPos() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateProfilePanel();
    QWidget* CreateBackupTab();
    QWidget* CreateOptionsTab();
    QWidget* CreateSelectionsTab();
    QWidget* CreateRestoreTab();
    QWidget* CreateButtonPanel();
    void HideUnbuiltControls();
    void ConnectControls();
    void ConnectDestination();
    void ConnectOptions();
    void ConnectActions();

    void ReadSettings();
    void WriteSettings();
    void ShowSettings();
    void ShowJobSettings();
    void ShowExclusions();
    void UpdateControlStates();

    void StartWhenPlaced();
    void FormShown();
    void PlaceWindow();
    bool SettleDestination();
    bool SettleProfile();
    void ShowProfile();
    void LoadJob();
    void bbProfileClick();

    void SetDestination(const std::string& text, bool askForMedium);
    void btDestClick();
    void ShowFolderHistory();
    void btnVolumeClick();
    void btnPlaceholderClick();
    void gbEncryptClick(bool on);
    void cbFixPwdClick(bool on);
    void btnCryptPasswordClick();
    void cbSyncClick(bool on);
    void EditList(std::string& configList, std::string& jobList, std::string_view caption);

    void bbBackupClick();
    void bbRestoreClick();
    void bbMoveClick();
    void bbShowFilesClick();
    void bbShowLogClick();
    void bbInfoClick();
    void bbQuitClick();

    // Runs work with the controls disabled and 'status' in the status line; the window
    // keeps handling its events meanwhile but cannot be closed.
    void RunBusy(const std::string& status, const std::function<void()>& work);
    bool AskPassword(std::string& pwd);
    std::string BackupJobName() const;
    std::string RestoreJobName() const;
    void ProfileActionDone(bool changed);

    TMailvorOptions FOptions;
    TSettingsFolders FFolders;
    std::string TxPath; // the engine; empty when it was not found

    TThunderbirdProfiles FProfiles;
    bool ProfFound = false;
    TBackupSettings FBackup; // the profile, its folder, the destination and its job settings
    TMailvorSettings FSettings;
    bool FOnTop = false; // "Show always on top" of the engine's status window
    bool Changed = false;
    bool FBusy = false;

    // The dialogs of the window, or in an unattended run the log (FUnattended).
    std::unique_ptr<TMailvorPrompts> FPrompts;
    TUnattendedPrompts* FUnattended = nullptr;
    TSelectProfileDialog* FSelectProfileDialog = nullptr;
    bool FShownOnce = false;
    int FPlacementWaits = 0; // rounds waited for the window to be on screen

    QWidget* paTop;
    QLineEdit* edMailProfile;
    QLineEdit* edMailDir;
    QPushButton* bbProfile;
    QTabWidget* pcMain;
    QLineEdit* edDestDir;
    QPushButton* btDest;
    QPushButton* btnVolume;
    QPushButton* btnPlaceholder;
    QCheckBox* cbCalendar;
    QComboBox* cbxStatus;
    QSpinBox* reWait;
    QCheckBox* cbOnTop;
    QGroupBox* gbEncrypt;
    QCheckBox* cbFixPwd;
    QPushButton* btnCryptPassword;
    QCheckBox* cbNoCompress;
    QComboBox* cbxLogFile;
    QCheckBox* cbSync;
    QCheckBox* cbRecycle;
    QCheckBox* cbMail;
    QPushButton* MailBtn;
    QListWidget* lbExcludedFiles;
    QListWidget* lbExcludedTypes;
    QWidget* paButtons;
    QLabel* laWait;
    QLabel* laStatus;
};

} // namespace tx
