#pragma once
// The zip archive view: the folders of the zip-mode list as a tree with selection states
// and, for the chosen folder, its files with selection marks, sortable by name, date and
// size. Rows are produced on demand, so lists of any length open at once.

#include "restore/TxFileList.h"
#include "restore/ZipTree.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTableView;
class QTreeView;

namespace tx {

class TZipTreeModel;
class TZipFileModel;

class TZipView : public QWidget {
    Q_OBJECT

public:
    explicit TZipView(QWidget* parent = nullptr);
    ~TZipView() override;

    // Shows the list after a scan (it must outlive the view's use); nullptr empties it.
    void SetList(TFileTransferList* list);
    void SelectAll(bool selected);
    // The list index of the file row that has the focus, or -1.
    int CurrentFile() const;
    // The destination shown as the hint of a file row: destination + the entry's place.
    std::function<QString()> Destination;
    // "Open selected file".
    std::function<void()> OnOpenFile;
    // "Reload zip archive(s)".
    std::function<void()> OnReload;

    QSplitter* Splitter() const { return spZip; }
    const TZipFolderTree& Tree() const { return FTree; }
    QString CounterText() const;
    void SetRunning(bool running);

private:
    void NodeSelected(const QModelIndex& index);
    void FolderToggled(int node);
    void UpdateCounter();
    void ShowFileHint(const QModelIndex& index);
    void ShowF11Notice();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TZipFolderTree FTree;
    TFileTransferList* FList = nullptr;
    std::unique_ptr<TZipTreeModel> FTreeModel;
    std::unique_ptr<TZipFileModel> FFileModel;
    int LastFileIndex = -1;

    QSplitter* spZip;
    QTreeView* tvFiles;
    QTableView* lvFiles;
    QLabel* laSelected;
    QPushButton* btOpenZipFile;
};

} // namespace tx
