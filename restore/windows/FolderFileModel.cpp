#include "restore/windows/FolderFileModel.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"
#include "restore/ByteSizeText.h"
#include "restore/windows/QtDates.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace tx {

void TFolderFileModel::SetEntries(std::vector<TFolderEntry> entries, bool withFolders) {
    beginResetModel();
    FEntries = std::move(entries);
    std::erase_if(FEntries,
                  [&](const TFolderEntry& e) { return e.IsLink || (e.IsDir && !withFolders); });
    std::stable_partition(FEntries.begin(), FEntries.end(),
                          [](const TFolderEntry& e) { return e.IsDir; });
    endResetModel();
}

int TFolderFileModel::Row(const std::string& name) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

int TFolderFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

int TFolderFileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TFolderFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const char* names[] = {"Name", "Modified", "Size"};
    return QStr(_(names[section]));
}

QVariant TFolderFileModel::data(const QModelIndex& index, int role) const {
    const TFolderEntry& entry = FEntries[index.row()];
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return QString::fromStdString(entry.Name);
        if (index.column() == 1)
            return entry.MTime == 0 ? QString() : ShortDateTime(UnixToLocalDateTime(entry.MTime));
        return entry.IsDir ? QString() : QString::fromStdString(ByteSizeText(entry.Size));
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return QApplication::style()->standardIcon(entry.IsDir ? QStyle::SP_DirIcon
                                                               : QStyle::SP_FileIcon);
    if (role == Qt::TextAlignmentRole && index.column() == 2)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void TFolderFileModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged();
    const auto less = [column](const TFolderEntry& a, const TFolderEntry& b) {
        if (a.IsDir != b.IsDir)
            return a.IsDir;
        if (column == 1)
            return a.MTime < b.MTime;
        if (column == 2)
            return a.Size < b.Size;
        return a.Name < b.Name;
    };
    std::stable_sort(FEntries.begin(), FEntries.end(), less);
    if (order == Qt::DescendingOrder)
        std::reverse(FEntries.begin(), FEntries.end());
    emit layoutChanged();
}

} // namespace tx
