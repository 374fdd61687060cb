#pragma once
// The folder tree of the folder dialog: a few top folders (the roots the dialog's buttons
// choose) and below them the folders of the file system, read when a node is first
// opened, so that large folders and deep trees cost nothing until they are looked at.
// Zip archives can appear as folders holding the archive's folders.

#include "dialogs/DirTreeListing.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemModel>

#include <memory>
#include <string>
#include <vector>

namespace tx {

struct TTopFolder {
    QString Caption;
    std::string Path; // absolute, without trailing "/" (except "/" itself)
    QAbstractFileIconProvider::IconType Icon = QAbstractFileIconProvider::Folder;
};

class TDirTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TDirTreeModel(QObject* parent = nullptr);
    ~TDirTreeModel() override;

    // hidden: folders whose name begins with a dot are shown. showZip: zip archives are
    // folders of the tree. Both read the tree anew.
    void SetOptions(bool hidden, bool showZip);
    void SetTopFolders(const std::vector<TTopFolder>& tops);

    // The node of an absolute path (a folder, or inside an archive shown as a folder),
    // reading the folders on the way; invalid when the tree does not hold it.
    QModelIndex FindPath(const std::string& path);
    // The path of a node, without trailing "/" (except "/" itself).
    std::string PathOf(const QModelIndex& index) const;
    bool IsTopFolder(const QModelIndex& index) const;
    // A node that is a zip archive or lies inside one.
    bool IsInArchive(const QModelIndex& index) const;
    // A path that names an existing folder, or a folder inside an archive shown as one.
    bool IsFolderPath(const std::string& path);
    // The entries of the node's folder that are no folders of the tree, with their sizes
    // and times (archives among them when they are not shown as folders).
    TDirListing FilesOf(const QModelIndex& index);
    // Forgets what was read below the node; it is read again when next opened.
    void Refresh(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A folder or an archive could not be read; its node stays empty.
    void ListingFailed(const QString& path, const QString& reason);

private:
    struct TNode;

    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TNode* node) const;
    TDirListing List(const TNode& node, bool details);
    void Fetch(TNode& node);
    void Reset();

    std::unique_ptr<TNode> FRoot;
    std::vector<TTopFolder> FTops;
    TZipTreeCache FZips;
    bool FHidden = false;
    bool FShowZip = false;
};

} // namespace tx
