// The folder dialog's commands: one folder up, the home folder, new, delete and refresh,
// the tree's context menu and the keys.

#include "dialogs/DirDlgDelete.h"
#include "dialogs/DirTreeModel.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/SelectDlg.h"
#include "dialogs/ShellDirDlg.h"
#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "platform/Trash.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

namespace tx {

namespace {

// QFileInfo gives the folder above: "/home/a" gives "/home" and "/a" gives "/". An empty result
// becomes "/".
std::string ParentFolder(const std::string& path) {
    const std::string parent = QFileInfo(QString::fromStdString(path)).path().toStdString();
    return parent.empty() ? "/" : parent;
}

} // namespace

void TShellDirDialog::CreateMenu() {
    FTreeMenu = new QMenu(this);
    auto add = [this](const char* name, std::string_view caption, auto handler) {
        QAction* action = FTreeMenu->addAction(QStr(_(caption)));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    add("itmCreate", "Create folder", &TShellDirDialog::spbNewClick);
    itmDelete = add("itmDelete", "Delete folder", &TShellDirDialog::itmDeleteClick);
    FTreeMenu->addSeparator();
    add("itmUpdate", "Update", &TShellDirDialog::itmUpdateClick);
    // This entry has no handler; choosing it only closes the menu.
    FTreeMenu->addAction(QStr(_("Cancel")));
}

void TShellDirDialog::CreateShortcuts() {
    auto key = [this](const QKeySequence& keys, auto handler) {
        // Each shortcut belongs to the dialog and lives as long as it.
        connect(new QShortcut(keys, this), &QShortcut::activated, this, handler);
    };
    key(QKeySequence(Qt::Key_F5), &TShellDirDialog::itmUpdateClick);
    key(QKeySequence("Ctrl+H"), &TShellDirDialog::spbHomeClick);
    key(QKeySequence("Ctrl+N"), &TShellDirDialog::spbNewClick);
    key(QKeySequence("Ctrl+U"), &TShellDirDialog::spbUpClick);
    // As in the desktop's file dialogs: Ctrl+L to type a path.
    key(QKeySequence("Ctrl+L"), [this] {
        cbxSelectedDir->setFocus();
        cbxSelectedDir->lineEdit()->selectAll();
    });
    const std::pair<const char*, QToolButton*> roots[] = {{"Ctrl+C", spbComputer},
                                                          {"Ctrl+D", spbMyFiles},
                                                          {"Ctrl+T", spbDesktop},
                                                          {"Ctrl+W", spbNetwork}};
    for (const auto& [keys, button] : roots)
        key(QKeySequence(keys), [button] { button->click(); });
}

void TShellDirDialog::TreeMenu(const QPoint& pos) {
    // A right-clicked node becomes the current one; the menu then acts on it.
    const QModelIndex index = ShellTreeView->indexAt(pos);
    if (index.isValid())
        ShellTreeView->setCurrentIndex(index);
    itmDelete->setEnabled(MayDelete(ShellTreeView->currentIndex()));
    // The node is refreshed before the menu opens, so it lists what is on disk now.
    itmUpdateClick();
    FTreeMenu->popup(ShellTreeView->viewport()->mapToGlobal(pos));
}

// Up within the tree while the folder has a parent node there; above a top folder the
// computer's tree shows the folder above.
void TShellDirDialog::spbUpClick() {
    const QModelIndex index = ShellTreeView->currentIndex();
    if (index.isValid() && index.parent().isValid()) {
        ShellTreeView->setCurrentIndex(index.parent());
    } else {
        const std::string path = QDir::cleanPath(CurrentPath()).toStdString();
        SetRoot(rfMyComputer);
        // "/home/a" selects "/home"; an empty path box selects "/".
        SelectPath(path.empty() ? "/" : ParentFolder(path));
    }
    ShowSelected();
}

void TShellDirDialog::spbHomeClick() {
    if (FDefaultDir.empty())
        return;
    if (!QFileInfo(QString::fromStdString(FDefaultDir)).isDir()) {
        ErrorMessage(this, SafeFormat(_("Directory not found:\r\n%s!"), {FDefaultDir}));
        // A default folder that is gone is reported and dropped from the history.
        std::erase(FSettings.History, FDefaultDir);
        FillHistoryBox();
        return;
    }
    if (FRoot == rfNetwork) {
        // Under the network root the default folder becomes the only top folder, so the network
        // root stays chosen.
        FTreeModel->SetTopFolders({{QString::fromStdString(FDefaultDir), FDefaultDir}});
        SelectPath(FDefaultDir);
    } else {
        SetRoot(rfMyComputer);
        SelectPath(FDefaultDir);
    }
    ShowSelected();
}

void TShellDirDialog::spbNewClick() {
    const QString current = QDir::cleanPath(CurrentPath());
    QInputDialog prompt(this);
    prompt.setObjectName("NewFolderPrompt");
    prompt.setWindowTitle(current);
    prompt.setLabelText(QStr(_("New subdirectory:")));
    // A cancelled prompt or a blank name creates nothing.
    if (prompt.exec() != QDialog::Accepted || prompt.textValue().trimmed().isEmpty())
        return;
    const std::string path =
        QDir::cleanPath(current + "/" + prompt.textValue().trimmed()).toStdString();
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error || !QFileInfo(QString::fromStdString(path)).isDir()) {
        ErrorMessage(this, SafeFormat(_("Could not create directory:\r\n%s!"), {path}));
        ShowSelected();
        return;
    }
    // Reloads the current node so the new folder appears under it; when the tree still has no node
    // for it, the computer's root is tried.
    FTreeModel->Refresh(ShellTreeView->currentIndex());
    if (!SelectPath(path)) {
        SetRoot(rfMyComputer);
        SelectPath(path);
    }
    ShowSelected();
}

// Top folders (the file system, the home folder, a volume) and what lies inside an
// archive are never deleted from here.
bool TShellDirDialog::MayDelete(const QModelIndex& index) const {
    return index.isValid() && !FTreeModel->IsTopFolder(index) && !FTreeModel->IsInArchive(index);
}

void TShellDirDialog::itmDeleteClick() {
    // The folder chosen in the tree, whatever has been typed into the path box since.
    const QModelIndex current = ShellTreeView->currentIndex();
    if (!MayDelete(current))
        return;
    const std::string path = FTreeModel->PathOf(current);
    // 0 deletes at once, 1 moves to the trash and -1 (Cancel or closing) does nothing.
    const int answer =
        ExecuteChoiceDialog(this, _("Delete directory"), SafeFormat(_("Delete \"%s\""), {path}),
                            mtConfirmation, 0, {_("Definitely"), _("To recycle bin")});
    if (answer < 0)
        return;
    // Moves to the parent first, so the tree does not keep the folder being deleted as its current
    // node.
    spbUpClick();
    if (answer == 1) {
        if (const int code = MoveToTrash(path); code != 0)
            ErrorMessage(this, SafeFormat(_("Error deleting directory:\r\n%s!"), {path}) + "\n" +
                                   OsErrorMessage(code));
        else
            InfoMessage(this, SafeFormat(_("%s moved to Recycle Bin!"), {path}));
    } else {
        const TTreeDeletion deleted = DeleteTree(path);
        if (deleted.Failures > 0)
            ErrorMessage(this, SafeFormat(_("Error deleting directory:\r\n%s!"), {path}));
        else
            InfoMessage(this, SafeFormat(_("%u directories with %u files deleted!"),
                                         {deleted.Dirs, deleted.Files}));
    }
    // Reloads the parent so the deleted folder leaves the tree.
    itmUpdateClick();
}

void TShellDirDialog::itmUpdateClick() {
    const QModelIndex index = ShellTreeView->currentIndex();
    if (!index.isValid())
        return;
    // The path is taken before Refresh, and the node is found again by its path to expand it.
    const std::string path = FTreeModel->PathOf(index);
    FTreeModel->Refresh(index);
    ShellTreeView->expand(FTreeModel->FindPath(path));
    if (PanelRight->isVisible())
        ShowFiles();
}

} // namespace tx
