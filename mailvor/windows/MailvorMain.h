#pragma once
// Mailvor's main window: backs up and restores one Thunderbird profile at a time.

#include "foundation/SettingsFolders.h"
#include "mailvor/MailvorOptions.h"
#include "mailvor/MailvorSettings.h"
#include "mailvor/ThunderbirdProfiles.h"

#include <QPoint>
#include <QWidget>

#include <memory>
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
class TWindowProfilePrompts;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Creates the window after the program's start-up: settles the settings folders,
    // reads the settings and the Thunderbird profiles. Arguments exclude the program.
    explicit TMainForm(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // An error message at the window, or, while it is hidden, a message of its own that
    // names the program.
    void ShowError(const std::string& Text);
    void ShowInfo(const std::string& Text);
    TSelectProfileDialog& SelectProfileDialog();
    QPoint DialogPos() const { return FDialogPos; }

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

    void ReadSettings();
    void WriteSettings();

    void FormShown();
    bool SettleProfile();
    void ShowProfile();
    void bbProfileClick();

    TMailvorOptions FOptions;
    TSettingsFolders FFolders;
    std::string TxPath; // the engine; empty when it was not found

    TThunderbirdProfiles FProfiles;
    bool ProfFound = false;
    std::string MailProfile;
    std::string MailDir;
    std::string FSavedProfile; // "MailProfile" as read, kept when none gets selected
    TMailvorSettings FSettings;

    std::unique_ptr<TWindowProfilePrompts> FPrompts;
    TSelectProfileDialog* FSelectProfileDialog = nullptr;
    QPoint FDialogPos{-1, -1};
    bool FShownOnce = false;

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
    QLabel* laStatus;
};

} // namespace tx
