#pragma once
// The engine's job editor: a window with the tabs Sources, Destination, Storage,
// Encryption and Options over every key of a backup job the engine understands. It saves
// the job in place, keeping the keys and sections it does not show, and only once the
// engine accepts the job; a job file that does not exist yet starts from the engine's
// defaults.

#include "engine/editor/EditedJob.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tx {

class TJobEditor : public QDialog {
    Q_OBJECT

public:
    explicit TJobEditor(const std::string& jobFile, QWidget* parent = nullptr);

    // Why the job cannot be edited (a file that is no backup job or cannot be read), or
    // empty.
    const std::string& OpenError() const { return FOpenError; }

    // Checks the job with the engine's own rules and saves it; false after showing why
    // the job was not saved.
    bool Save();

    // True when the window shows values other than those of the file.
    bool Changed();

    // Closing with changes asks whether to save them first.
    void reject() override;

private:
    void CreateControls();
    QWidget* CreateSourcesTab();
    QWidget* CreateSourceDetails();
    QWidget* CreateDestinationTab();
    QWidget* CreateStorageTab();
    QWidget* CreateEncryptionTab();
    QWidget* CreateOptionsTab();
    void Connect();
    void ConnectSources();

    void Load();
    void ShowJob();
    void TakeJob();
    void UpdateControlStates();
    void UpdateStorageText();
    void UpdateDestinationText();

    void FillSources();
    void ShowSource(int index);
    void TakeSource();
    void lvSourcesChange();
    void lvSourcesItemChanged(QListWidgetItem* item);
    void bbAddSourceClick();
    void bbRemoveSourceClick();
    void MoveSource(int step);
    void btSourceClick();
    void cbxBackupModeChange(int mode);
    void bbAddSubDirClick();

    void btDestClick();
    void btnPlaceholderClick();
    void btnVolumeClick();
    void btnLogPlaceholderClick();
    void cbFixPwdClick(bool on);
    void btnCryptPasswordClick();
    bool AskPassword();
    void UpdatePasswordText();
    // The folder dialog at 'start'; false when cancelled.
    bool SelectFolder(std::string_view title, const std::string& start, std::string& folder);

    std::string FJobFile;
    std::string FOpenError;
    TEditedJob FJob;
    TEditedJob FSaved; // as the file holds it
    int FCurrent = -1; // the source shown in the details

    QTabWidget* pcJob;
    QListWidget* lvSources;
    QPushButton* bbAddSource;
    QPushButton* bbRemoveSource;
    QPushButton* bbSourceUp;
    QPushButton* bbSourceDown;
    QGroupBox* gbSource;
    QLineEdit* edSource;
    QPushButton* btSource;
    QLineEdit* edVolume;
    QComboBox* cbxFilterMode;
    QLineEdit* edFilter;
    QCheckBox* cbRegular;
    QComboBox* cbxBackupMode;
    QLineEdit* edTypes;
    QLineEdit* edDirFilter;
    QCheckBox* cbDirRegular;
    QComboBox* cbxIncludeDirs;
    QListWidget* lbSubDirs;
    QPushButton* bbAddSubDir;
    QPushButton* bbRemoveSubDir;
    QLineEdit* edDirMasks;

    QLineEdit* edDestination;
    QPushButton* btDest;
    QPushButton* btnPlaceholder;
    QPushButton* btnVolume;
    QLineEdit* edDriveId;
    QComboBox* cbxDestMode;
    QLabel* lblDestination;

    QCheckBox* cbCompress;
    QCheckBox* cbCompressAsZip;
    QLineEdit* edNoCompTypes;
    QGroupBox* gbZip;
    QComboBox* cbxZipArchive;
    QLineEdit* edZipName;
    QLineEdit* edZipSplitSize;
    QCheckBox* cbZipEncryptNames;
    QLabel* lblStorage;

    QGroupBox* gbEncrypt;
    QComboBox* cbxEncrypt;
    QCheckBox* cbFixPwd;
    QPushButton* btnCryptPassword;
    QLabel* lblPassword;

    QComboBox* cbxLogFile;
    QLineEdit* edLogName;
    QPushButton* btnLogPlaceholder;
    QCheckBox* cbSync;
    QCheckBox* cbRecycle;
    QCheckBox* cbEmptyDirs;
    QSpinBox* seTimespan;
    QCheckBox* cbIgnoreDst;
    QComboBox* cbxSendMail;
    QComboBox* cbxAttachLog;
    QComboBox* cbxAsZip;
    QLineEdit* edNote;

    QPushButton* bbSave;
    QPushButton* bbCancel;
};

// Runs the editor as a program for the job file; returns the exit code (0 once the window
// closed, the engine's code for an invalid job when the file cannot be edited, and for a
// session without a display).
int RunJobEditor(int argc, char** argv, const std::string& jobFile);

} // namespace tx
