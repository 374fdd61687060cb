/*
 * Holds the folder tree as nodes owned by their parents; each Qt index points at its node through
 * internalPointer, and the invisible root stands for the invalid index. A node's children are read
 * once, by Fetch, when the view calls fetchMore or FindPath walks through the node. Folders come
 * from ListFolder, and folders inside zip archives from the shared TZipTreeCache. SetOptions and
 * SetTopFolders rebuild the tree from FTops through Reset, which also drops every cached archive.
 */
#include "dialogs/DirTreeModel.h"

#include "formats/ArchivePath.h"
#include "formats/ExtFileTools/GZipFormat.h"

#include <QFileIconProvider>

#include <algorithm>
#include <sys/stat.h>

namespace tx {

// A node inside an archive has a Path joined from the archive's path and its inner folder, e.g.
// "/d/x.zip/a/b" with Archive "/d/x.zip" and Inner "a/b".
struct TDirTreeModel::TNode {
    QString Caption;
    std::string Path;    // what the dialog returns for the node
    std::string Archive; // the zip file of a node that is an archive or lies inside one
    std::string Inner;   // the folder inside the archive ("" for the archive itself)
    QAbstractFileIconProvider::IconType Icon = QAbstractFileIconProvider::Folder;
    TNode* Parent = nullptr;
    // Row is the node's place in its parent's Children and is what its Qt index carries. Children
    // are only appended or all cleared, so Row never goes stale.
    int Row = 0;
    bool Fetched = false;
    // Nodes are held through unique_ptr, so the addresses stored in Qt indexes stay put when the
    // vector grows.
    std::vector<std::unique_ptr<TNode>> Children;

    TNode* Add(std::unique_ptr<TNode> child) {
        child->Parent = this;
        child->Row = static_cast<int>(Children.size());
        Children.push_back(std::move(child));
        return Children.back().get();
    }
};

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
    // Keeps "/" from doubling: "/" and "usr" give "/usr", while "/usr" and "lib" give "/usr/lib".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// True when 'path' is 'top' or lies below it.
bool IsBelow(const std::string& path, const std::string& top) {
    // The '/' check keeps "/home/ab" from counting as below "/home/a"; the top "/" holds every
    // path.
    return path == top || top == "/" ||
           (path.starts_with(top) && path.size() > top.size() && path[top.size()] == '/');
}

std::vector<std::string> Components(const std::string& relative) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < relative.size();) {
        // find gives npos for the last part, and min turns that into the string's end. Empty parts
        // are dropped, so "/a//b/" gives "a" and "b".
        size_t end = std::min(relative.find('/', start), relative.size());
        if (end > start)
            parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

TDirTreeModel::TDirTreeModel(QObject* parent)
    : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>()) {
    FRoot->Fetched = true;
}

TDirTreeModel::~TDirTreeModel() = default;

void TDirTreeModel::SetOptions(bool hidden, bool showZip) {
    if (hidden == FHidden && showZip == FShowZip)
        return;
    FHidden = hidden;
    FShowZip = showZip;
    Reset();
}

void TDirTreeModel::SetTopFolders(const std::vector<TTopFolder>& tops) {
    FTops = tops;
    Reset();
}

void TDirTreeModel::Reset() {
    beginResetModel();
    // Replacing the root inside the reset frees every node, so no old index may be used
    // afterwards.
    FRoot = std::make_unique<TNode>();
    FRoot->Fetched = true;
    for (const TTopFolder& top : FTops) {
        auto node = std::make_unique<TNode>();
        node->Caption = top.Caption;
        node->Path = top.Path;
        node->Icon = top.Icon;
        FRoot->Add(std::move(node));
    }
    FZips.Clear();
    endResetModel();
}

TDirTreeModel::TNode* TDirTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TDirTreeModel::IndexOf(const TNode* node) const {
    return node == FRoot.get() ? QModelIndex()
                               : createIndex(node->Row, 0, const_cast<TNode*>(node));
}

TDirListing TDirTreeModel::List(const TNode& node, bool details) {
    if (node.Archive.empty())
        return ListFolder(node.Path, FHidden, details);
    // Archive nodes list from the cached tree, which already carries sizes and times, so 'details'
    // makes no difference there.
    return FZips.Get(node.Archive)->List(node.Inner, FHidden);
}

void TDirTreeModel::Fetch(TNode& node) {
    if (node.Fetched)
        return;
    // Marking the node before reading means a folder that failed is not read again on every
    // request; it stays empty until Refresh.
    node.Fetched = true;
    const TDirListing listing = List(node, false);
    if (!listing.Error.empty())
        emit ListingFailed(QString::fromStdString(node.Path),
                           QString::fromStdString(listing.Error));
    std::vector<std::unique_ptr<TNode>> children;
    for (const TDirItem& item : listing.Items) {
        // Only zips outside an archive become nodes, so a zip inside a zip stays a file.
        const bool archive = item.IsZip && FShowZip && node.Archive.empty();
        if (!item.IsDir && !archive)
            continue;
        auto child = std::make_unique<TNode>();
        child->Caption = QString::fromStdString(item.Name);
        child->Path = Joined(node.Path, item.Name);
        // The archive node takes its own path as Archive and keeps an empty Inner; nodes below
        // inherit Archive and extend Inner, as in "a" then "a/b".
        child->Archive = archive ? child->Path : node.Archive;
        if (!node.Archive.empty())
            child->Inner = node.Inner.empty() ? item.Name : node.Inner + "/" + item.Name;
        child->Icon = archive ? QAbstractFileIconProvider::File : QAbstractFileIconProvider::Folder;
        children.push_back(std::move(child));
    }
    if (children.empty()) {
        // The node loses its expander: the view asks again and hears there is nothing.
        const QModelIndex index = IndexOf(&node);
        emit dataChanged(index, index);
        return;
    }
    // Children is empty here, either on a fresh node or on one Refresh cleared, so the new rows
    // are 0 to n-1.
    beginInsertRows(IndexOf(&node), 0, static_cast<int>(children.size()) - 1);
    for (auto& child : children)
        node.Add(std::move(child));
    endInsertRows();
}

QModelIndex TDirTreeModel::FindPath(const std::string& path) {
    std::string wanted = path;
    while (wanted.size() > 1 && wanted.ends_with('/'))
        wanted.pop_back();
    TNode* best = nullptr;
    for (const auto& top : FRoot->Children)
        if (IsBelow(wanted, top->Path) && (!best || top->Path.size() > best->Path.size()))
            best = top.get();
    if (!best)
        return {};
    const size_t skip = best->Path == "/" ? 1 : best->Path.size();
    TNode* node = best;
    // For the "/" top only the leading slash is skipped. A path equal to its top leaves no names,
    // so the top itself is returned.
    for (const std::string& part : Components(wanted.substr(std::min(skip, wanted.size())))) {
        Fetch(*node);
        auto child = std::find_if(node->Children.begin(), node->Children.end(),
                                  [&](const auto& c) { return c->Caption.toStdString() == part; });
        if (child == node->Children.end())
            return {};
        node = child->get();
    }
    return IndexOf(node);
}

std::string TDirTreeModel::PathOf(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->Path : std::string();
}

bool TDirTreeModel::IsTopFolder(const QModelIndex& index) const {
    return index.isValid() && !index.parent().isValid();
}

bool TDirTreeModel::IsInArchive(const QModelIndex& index) const {
    return index.isValid() && !NodeOf(index)->Archive.empty();
}

bool TDirTreeModel::IsFolderPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || (FShowZip && S_ISREG(st.st_mode) && IsZipName(path));
    std::string archive, inner;
    // A path that does not exist may lie inside an archive; it counts only when archives are shown
    // and the archive's tree holds that inner folder.
    return FShowZip && SplitArchivePath(path, archive, inner) &&
           FZips.Get(archive)->HasFolder(inner);
}

TDirListing TDirTreeModel::FilesOf(const QModelIndex& index) {
    if (!index.isValid())
        return {};
    TDirListing listing = List(*NodeOf(index), true);
    // Inside an archive, zips are not tree nodes, so there they stay in the file list.
    const bool archivesAreFolders = FShowZip && NodeOf(index)->Archive.empty();
    std::erase_if(listing.Items, [archivesAreFolders](const TDirItem& item) {
        return item.IsDir || (item.IsZip && archivesAreFolders);
    });
    return listing;
}

void TDirTreeModel::Refresh(const QModelIndex& index) {
    TNode* node = NodeOf(index);
    if (node == FRoot.get())
        return;
    if (!node->Children.empty()) {
        // Rows are announced as removed before the nodes are freed, so views drop their indexes to
        // them first.
        beginRemoveRows(index, 0, static_cast<int>(node->Children.size()) - 1);
        node->Children.clear();
        endRemoveRows();
    }
    if (!node->Archive.empty())
        FZips.Clear();
    node->Fetched = false;
    // The node is read again at once, rather than on its next opening.
    Fetch(*node);
}

QModelIndex TDirTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, 0, node->Children[static_cast<size_t>(row)].get());
}

QModelIndex TDirTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    // A top folder's parent is the root, which IndexOf gives as the invalid index.
    return IndexOf(NodeOf(child)->Parent);
}

int TDirTreeModel::rowCount(const QModelIndex& parent) const {
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TDirTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TDirTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TNode* node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->Caption;
    case Qt::ToolTipRole:
        return QString::fromStdString(node->Path);
    case Qt::DecorationRole: {
        static const QFileIconProvider icons;
        return icons.icon(node->Icon);
    }
    default:
        return {};
    }
}

bool TDirTreeModel::hasChildren(const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    // An unread node claims to have children, so the view offers to open it; once read, only its
    // real children count.
    return !node->Fetched || !node->Children.empty();
}

bool TDirTreeModel::canFetchMore(const QModelIndex& parent) const {
    return !NodeOf(parent)->Fetched;
}

void TDirTreeModel::fetchMore(const QModelIndex& parent) {
    Fetch(*NodeOf(parent));
}

} // namespace tx
