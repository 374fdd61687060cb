#pragma once
// The restore program's main window: directory mode (selected files, a whole directory
// or the newest files of a schedule) and zip mode (an archive or a tree of per-folder
// archives), the destination with the overwrite rule, and the status of a running restore.

#include "foundation/SettingsFolders.h"
#include "restore/RestoreCommandLine.h"
#include "restore/RestoreConfig.h"
#include "restore/TxFileList.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTabWidget;
class QTreeView;

namespace tx {

class TFolderFileModel;
class TRestoreRun;
class TTextFilter;
class TRestoreWindowPrompts;
class TZipView;
struct TRestoreOptions;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Reads the settings and the command line (without the program itself).
    explicit TMainForm(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Opens a file with the program associated with its type; tests replace it.
    static std::function<bool(const std::string& path)> OpenWithProgram;

    bool ZipMode() const;
    bool Running() const { return FRun != nullptr; }
    const TFileTransferList& ZipList() const { return FZipList; }
    const std::string& WorkDir() const { return FWorkDir; }
    std::string LogFile() const;
    // The folder the directory mode shows.
    std::string Folder() const;
    // The names marked in the file list of the directory mode.
    std::vector<std::string> SelectedNames() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Building the window.
    void CreateControls();
    QWidget* CreateDirectoryPage();
    QWidget* CreateFolderPane();
    QWidget* CreateSelectedPage();
    QWidget* CreateWholeDirPage();
    QWidget* CreateSchedulePage();
    QWidget* CreateZipPage();
    QWidget* CreateTargetPanel();
    QWidget* CreateStatusPanel();
    QWidget* CreateButtonPanel();
    void ConnectControls();
    void ConnectFolderTree();

    // Settings.
    void ReadSettings();
    void WriteSettings();
    void ShowSettings();
    void TakeSettings();
    void UpdateCaption();
    void UpdateFilterTexts();
    void UpdateBakControls();

    // Directory mode.
    void SetFolder(const std::string& path);
    void RevealFolder();
    void FolderChosen(const std::string& path);
    void RestoreModeClick(TRestoreMode mode);
    void ListFolderFiles();
    void MarkFiles(const std::vector<std::string>& names);
    void FileDoubleClicked(int row);
    void btFilterClick();
    void btPreviewClick();
    void btSchedPreviewClick();

    // Zip mode.
    void pcMainChange(int index);
    void ZipKindClick(bool perFolder);
    bool AskForArchive(bool perFolder);
    void ReadArchive(const std::string& archive);
    void ZipArchiveChosen(const QString& text);

    // Common controls.
    void btTargetClick();
    void btTimeCompareClick();
    void btRestoreClick();
    void btPauseClick();
    void btLogClick();
    void btInfoClick();
    void btOptionsClick();
    void btOpenClick();
    void OpenZipFile();
    void OpenResult(const std::string& path);

    TRestoreOptions RunOptions() const;
    std::string TargetText() const;
    void SetRunning(bool running);
    std::string Caption() const;
    std::string Title() const;
    std::unique_ptr<TRestoreRun> NewRun();

    TSettingsFolders FFolders;
    TRestoreCommandLine FCommandLine;
    TRestoreStart FStart;
    TRestoreConfig FConfig;
    std::vector<std::string> FSourceHistory;
    std::vector<std::string> FZipHistory;
    std::vector<std::string> FTargetHistory;
    std::unique_ptr<TTextFilter> FFilter;
    TFileTransferList FZipList;
    std::unique_ptr<TRestoreWindowPrompts> FPrompts;
    std::unique_ptr<TRestoreRun> FRun;
    std::unique_ptr<TFolderFileModel> FFileModel;
    std::string FWorkDir;
    bool FShownOnce = false;
    bool FZipRead = false; // the zip list shows the current archive
    // The folder the tree is to show: it is expanded to, selected and scrolled into view
    // again as the tree reads its parents, until the user moves in the tree.
    QString FRevealFolder;
    bool FRevealing = false; // the tree's current folder is being set from FRevealFolder

    QTabWidget* pcMain;
    QComboBox* edFolder;
    QTreeView* tvFolders;
    QFileSystemModel* FDirModel;
    QGroupBox* gbUnpack;
    QCheckBox* cbGz;
    QCheckBox* cbZip;
    QRadioButton* rbSelected;
    QRadioButton* rbWholeDir;
    QRadioButton* rbSchedule;
    QStackedWidget* pcRestore;
    QTableView* lvFolderFiles;
    QPushButton* btOpen;
    QLineEdit* edFilter;
    QCheckBox* cbEmptyDirs;
    QCheckBox* cbSubDirs;
    QGroupBox* gbBakCopies;
    QRadioButton* rbBakIgnore;
    QRadioButton* rbBakExclude;
    QRadioButton* rbBakUse;
    QLineEdit* edBakSuffix;
    QDateEdit* dtpBakDate;
    QLineEdit* edSubDirMask;
    QLineEdit* edDriveID;
    QLineEdit* edSchedFilter;
    QDateEdit* dtpRest;
    QRadioButton* rbSingleZip;
    QRadioButton* rbZipDir;
    QComboBox* edZipArchive;
    TZipView* FZipView;
    QComboBox* cbTarget;
    QRadioButton* rbAlways;
    QRadioButton* rbNever;
    QRadioButton* rbOlder;
    QCheckBox* cbProtected;
    QCheckBox* cbResArchive;
    QCheckBox* cbCreationTime;
    QLabel* laFile;
    QLabel* laCounter;
    QProgressBar* pbFile;
    QPushButton* btPause;
    QPushButton* btRestore;
};

} // namespace tx
