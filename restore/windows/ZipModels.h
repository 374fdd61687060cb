#pragma once
// The two item models of the zip archive view: the folder tree with its selection states,
// and the files of one folder.

#include "restore/TxFileList.h"
#include "restore/ZipTree.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace tx {

class TZipTreeModel : public QAbstractItemModel {
public:
    explicit TZipTreeModel(TZipFolderTree& tree) : FTree(tree) {}
    void Reset();
    // Tells the views that states changed (after a toggle anywhere in the tree).
    void StatesChanged();
    int NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(int node) const;

    // Called after a folder's checkbox changed the selection.
    std::function<void(int node)> OnToggled;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TZipFolderTree& FTree;
};

class TZipFileModel : public QAbstractTableModel {
public:
    explicit TZipFileModel(TZipFolderTree& tree) : FTree(tree) {}
    // The files of a folder node, sorted by name.
    void Fill(TFileTransferList* list, int node);
    int Node() const { return FNode; }
    int ListIndex(int row) const { return FileIndex[row]; }
    void StatesChanged();

    std::function<void()> OnToggled;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void Sort();

    TZipFolderTree& FTree;
    TFileTransferList* FList = nullptr;
    int FNode = -1;
    std::vector<int> FileIndex;  // rows in the shown order
    std::vector<int> UFileIndex; // rows in list order
    int SortColumn = 0;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
};

} // namespace tx
