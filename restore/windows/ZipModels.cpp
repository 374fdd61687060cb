/*
 * Provides two Qt models over an archive's contents. The first is a one-column tree of folders
 * from FTree, whose node numbers ride in each index's internal id. The second is a three-column
 * table of name, date and size for the files of one chosen node. Check clicks are not stored in
 * either model: they go to FTree.ToggleFile or to the OnToggled callbacks, and StatesChanged must
 * be called afterwards so that views redraw the check states. FileIndex holds the table's display
 * order, while UFileIndex keeps the node's files in list order.
 */
#include "restore/windows/ZipModels.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"
#include "restore/ByteSizeText.h"
#include "restore/windows/QtDates.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <algorithm>

namespace tx {

namespace {

Qt::CheckState CheckOf(TNodeState state) {
    // nsAll gives Checked and nsPart gives PartiallyChecked; any other state shows as unchecked.
    return state == nsAll ? Qt::Checked : state == nsPart ? Qt::PartiallyChecked : Qt::Unchecked;
}

QIcon KindIcon(const TFileTransferInfo& info) {
    QStyle* style = QApplication::style();
    if (info.FType == ftLink)
        return style->standardIcon(QStyle::SP_FileLinkIcon);
    return style->standardIcon(QStyle::SP_FileIcon);
}

// "encrypted and compressed", "encrypted", "compressed" or nothing.
QString KindText(const TFileTransferInfo& info) {
    if (info.Encrypted && info.Compressed)
        return QStr(_("encrypted and compressed"));
    if (info.Encrypted)
        return QStr(_("encrypted"));
    if (info.Compressed)
        return QStr(_("compressed"));
    return {};
}

char AsciiLower(unsigned char c) {
    // Only A to Z are lowered; bytes from 0x80 up are returned unchanged, since NameLess hands
    // those names to QString.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Name order without regard to case, as Unicode text; names of ASCII letters only (nearly
// all) are compared in place, without converting them.
bool NameLess(const std::string& a, const std::string& b) {
    // Example: "abc" against "ABD" stops at c < d and is less. "ab" against "AB" finds no
    // difference and equal sizes, so neither is less and a stable sort keeps their list order.
    // "ab" comes before "abc" by length.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // At the first byte of a multibyte UTF-8 sequence, the whole names are compared by QString
        // from their start, case-insensitively, not just from position i.
        if (x >= 0x80 || y >= 0x80)
            return QString::fromStdString(a).compare(QString::fromStdString(b),
                                                     Qt::CaseInsensitive) < 0;
        if (AsciiLower(x) != AsciiLower(y))
            return AsciiLower(x) < AsciiLower(y);
    }
    return a.size() < b.size();
}

} // namespace

void TZipTreeModel::Reset() {
    beginResetModel();
    endResetModel();
}

void TZipTreeModel::StatesChanged() {
    // An empty tree has nothing to redraw; otherwise layoutChanged makes attached views query
    // every item again, including the check states.
    if (FTree.Count() > 0)
        emit layoutChanged();
}

int TZipTreeModel::NodeOf(const QModelIndex& index) const {
    // The internal id carries the FTree node number, and an invalid index, the invisible root,
    // maps to -1.
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex TZipTreeModel::IndexOf(int node) const {
    // Row is the node's stored position among its siblings; it must match its place in the
    // parent's Children, or in Roots, for index() and parent() to agree.
    return node < 0 ? QModelIndex() : createIndex(FTree.Node(node).Row, 0, node);
}

QModelIndex TZipTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const int node = NodeOf(parent);
    // Node -1 is the invisible root, whose children are FTree.Roots().
    const std::vector<int>& children = node < 0 ? FTree.Roots() : FTree.Node(node).Children;
    if (row < 0 || row >= static_cast<int>(children.size()) || column != 0)
        return {};
    return createIndex(row, 0, children[row]);
}

QModelIndex TZipTreeModel::parent(const QModelIndex& child) const {
    const int node = NodeOf(child);
    return node < 0 ? QModelIndex() : IndexOf(FTree.Node(node).Parent);
}

int TZipTreeModel::rowCount(const QModelIndex& parent) const {
    const int node = NodeOf(parent);
    return static_cast<int>(node < 0 ? FTree.Roots().size() : FTree.Node(node).Children.size());
}

int TZipTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TZipTreeModel::data(const QModelIndex& index, int role) const {
    const int node = NodeOf(index);
    if (node < 0)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(FTree.Caption(node));
    if (role == Qt::CheckStateRole)
        return CheckOf(FTree.Node(node).State);
    if (role == Qt::DecorationRole)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return {};
}

bool TZipTreeModel::setData(const QModelIndex& index, const QVariant&, int role) {
    const int node = NodeOf(index);
    // The passed value is ignored: every check click just calls OnToggled with the node, and that
    // callback must change FTree and call StatesChanged. Without a callback, the click is still
    // reported as handled but nothing changes.
    if (role != Qt::CheckStateRole || node < 0)
        return false;
    if (OnToggled)
        OnToggled(node);
    return true;
}

Qt::ItemFlags TZipTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                           : Qt::NoItemFlags;
}

void TZipFileModel::Fill(TFileTransferList* list, int node) {
    beginResetModel();
    FList = list;
    FNode = node;
    // A negative node gives an empty table.
    UFileIndex = node >= 0 ? FTree.Node(node).Files : std::vector<int>{};
    FileIndex = UFileIndex;
    // Each fill starts at ascending by name, so a later sort() call for another column always
    // re-sorts.
    SortColumn = 0;
    SortOrder = Qt::AscendingOrder;
    Sort();
    endResetModel();
}

void TZipFileModel::StatesChanged() {
    // Columns 0 to 2 cover the whole table, since a toggle in the tree may change the checks of
    // many files at once.
    if (!FileIndex.empty())
        emit dataChanged(index(0, 0), index(rowCount({}) - 1, 2));
}

int TZipFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FileIndex.size());
}

int TZipFileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TZipFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const char* names[] = {"Name", "Date", "Size"};
    // section indexes the three names directly, which matches the three columns columnCount
    // reports.
    return QStr(_(names[section]));
}

QVariant TZipFileModel::data(const QModelIndex& index, int role) const {
    // The table row selects an entry of FileIndex, and that entry is the file's position in FList;
    // after sorting, the two differ.
    const TFileTransferInfo& info = FList->GetFileTransferInfo(FileIndex[index.row()]);
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return QString::fromStdString(FList->Strings(FileIndex[index.row()]));
        if (column == 1)
            return ShortDateTime(info.FTimeStamp);
        return QString::fromStdString(ByteSizeText(info.USize));
    }
    if (role == Qt::CheckStateRole && column == 0)
        return info.IsSelected ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DecorationRole && column == 0)
        return KindIcon(info);
    if (role == Qt::TextAlignmentRole && column == 2)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && column == 0)
        return KindText(info);
    return {};
}

bool TZipFileModel::setData(const QModelIndex& index, const QVariant&, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || FNode < 0)
        return false;
    // ToggleFile gets the list position, not the table row. Only this cell is reported changed,
    // and OnToggled lets the owner refresh what depends on the file's state.
    FTree.ToggleFile(FNode, FileIndex[index.row()]);
    emit dataChanged(index, index);
    if (OnToggled)
        OnToggled();
    return true;
}

Qt::ItemFlags TZipFileModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void TZipFileModel::sort(int column, Qt::SortOrder order) {
    // Without a list, or when the requested order is already in effect, nothing happens.
    if (!FList || (column == SortColumn && order == SortOrder))
        return;
    emit layoutAboutToBeChanged();
    SortColumn = column;
    SortOrder = order;
    // Starting again from list order makes ties fall back to list order rather than to the
    // previous sort's order.
    FileIndex = UFileIndex;
    Sort();
    emit layoutChanged();
}

// Orders FileIndex (in list order) by the sort column; equal keys keep the list order, and
// the descending order is the ascending one reversed.
void TZipFileModel::Sort() {
    if (!FList)
        return;
    const auto key = [&](int a, int b) {
        const TFileTransferInfo& x = FList->GetFileTransferInfo(a);
        const TFileTransferInfo& y = FList->GetFileTransferInfo(b);
        if (SortColumn == 1)
            return x.FTimeStamp < y.FTimeStamp;
        if (SortColumn == 2)
            return x.USize < y.USize;
        return NameLess(FList->Strings(a), FList->Strings(b));
    };
    // Archives mostly hold their files in name order already.
    if (!std::is_sorted(FileIndex.begin(), FileIndex.end(), key))
        std::stable_sort(FileIndex.begin(), FileIndex.end(), key);
    if (SortOrder == Qt::DescendingOrder)
        std::reverse(FileIndex.begin(), FileIndex.end());
}

} // namespace tx
