#pragma once
// The suite's folder dialog: a folder tree with four starting points (desktop, documents,
// the computer's volumes, the network places), an optional list of the chosen folder's
// files, a path box with the last 15 chosen folders, the free space of the folder's
// volume, and commands to create, delete and refresh folders. Zip archives can be opened
// like folders. Place, size, panel widths, "Show files" and the history are kept in a
// section of the calling program's settings file.

#include "dialogs/DirDlgRoots.h"
#include "dialogs/DirDlgSettings.h"

#include <QDialog>

#include <string>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeView;

namespace tx {

class TDirFileModel;
class TDirTreeModel;

class TShellDirDialog : public QDialog {
    Q_OBJECT

public:
    explicit TShellDirDialog(QWidget* parent = nullptr);
    ~TShellDirDialog() override;

    // Shows the dialog modally at 'dir'. hidden: hidden folders and files are shown.
    // fileView: "Show files" is offered. zipAsFiles: zip archives are files of the file
    // list, else folders of the tree. homeDir: the folder of the home button (empty hides
    // it). On OK 'dir' becomes the chosen folder with a trailing "/" and the result is
    // true; otherwise 'dir' stays as it was.
    bool Execute(const QString& title, bool hidden, bool fileView, bool zipAsFiles,
                 const std::string& homeDir, std::string& dir);

    // Records the settings file and section and reads the settings when the file exists;
    // empty names keep the settings in memory only.
    void LoadFromIni(const std::string& iniName, const std::string& section);
    void ResetPosition();
    const std::vector<std::string>& History() const { return FSettings.History; }

protected:
    void done(int result) override;

private:
    void CreateControls();
    QWidget* CreateRootButtons();
    QWidget* CreatePanels();
    QWidget* CreatePathRow();
    void CreateMenu();
    void ConnectControls();
    void CreateShortcuts();

    void Navigate(const QString& path);
    void SetRoot(TRootFolder root);
    bool SelectPath(const std::string& path);
    void ShowSelected();
    void SelectionChanged();
    void PathEdited(const QString& text);
    void UpdateVolumeHint();
    void UpdateOk();
    void ShowReadError(const QString& path, const QString& reason);
    void ShowFiles();
    void SwitchFileList(bool on);
    void FitColumns();
    void FillHistoryBox();
    void ApplyPlacement();
    void PlaceOnScreen();
    void SaveSettings();
    QString CurrentPath() const;

    void spbUpClick();
    void spbHomeClick();
    void spbNewClick();
    bool MayDelete(const QModelIndex& index) const;
    void itmDeleteClick();
    void itmUpdateClick();
    void TreeMenu(const QPoint& pos);

    std::string FDefaultDir;
    std::string FIniName;
    std::string FIniSection;
    TDirDialogSettings FSettings;
    TRootFolder FRoot = rfMyComputer;
    bool FShowZip = true;

    TDirTreeModel* FTreeModel;
    TDirFileModel* FFileModel;
    QButtonGroup* FRootGroup;
    QToolButton* spbDesktop;
    QToolButton* spbMyFiles;
    QToolButton* spbComputer;
    QToolButton* spbNetwork;
    QToolButton* spbHome;
    QToolButton* spbUp;
    QToolButton* spbNew;
    QSplitter* Splitter;
    QWidget* PanelLeft;
    QWidget* PanelRight;
    QTreeView* ShellTreeView;
    QTreeView* ShellListView;
    QLabel* laMessage;
    QLabel* laVolHint;
    QComboBox* cbxSelectedDir;
    QCheckBox* cbxFiles;
    QPushButton* btbOK;
    QPushButton* btbCancel;
    QMenu* FTreeMenu;
    QAction* itmDelete;
};

// Records the settings file and section the folder dialog of ShowDirDialog uses.
void SetDirDialogIni(const std::string& iniName, const std::string& section);

// The program's folder dialog, made on first use over 'parent' (with the settings of
// SetDirDialogIni), run by TShellDirDialog::Execute.
bool ShowDirDialog(QWidget* parent, const std::string& title, bool hidden, bool fileView,
                   bool zipAsFiles, const std::string& homeDir, std::string& dir);
// The history of the program's folder dialog: the dialog's own once it was made, else
// what the settings file of SetDirDialogIni holds.
std::vector<std::string> DirDialogHistory();

// The same with zip archives shown as files.
bool ShowDirDialog(QWidget* parent, const std::string& title, bool hidden, bool fileView,
                   const std::string& homeDir, std::string& dir);

} // namespace tx
