/*
 * Keeps the listed entries in FEntries in the order they were read, and shows them through FRows,
 * a list of entry indexes, so sorting and removing rows only touch FRows. Show replaces the whole
 * list and raises FListing. ListFiles then hands the open folder descriptor to a TFolderStatter,
 * whose batches are queued back to the model's thread and applied by TakeStats; batches of an
 * older listing are ignored. When the last batch arrives, the statter is dropped, the rows of
 * vanished files are removed, and any date or size sort that was requested meanwhile is carried
 * out.
 */
#include "restore/windows/FolderFileModel.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"
#include "restore/ByteSizeText.h"
#include "restore/windows/QtDates.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace tx {

TFolderFileModel::~TFolderFileModel() = default;

void TFolderFileModel::Show(std::vector<TFolderEntry> entries) {
    // Drops the statter of the previous listing before FEntries is replaced. Raising FListing
    // makes batches already queued from it be ignored by TakeStats.
    FStatter.reset();
    ++FListing;
    FPendingSort.reset();
    FVanished.clear();
    beginResetModel();
    FEntries = std::move(entries);
    FRows.resize(FEntries.size());
    // Rows start as the identity, so row i shows entry i; for example, three entries give FRows
    // {0, 1, 2}.
    std::iota(FRows.begin(), FRows.end(), 0);
    // Zero makes a list from SetEntries complete at once; ListFiles sets the real count only after
    // Show.
    FStatsMissing = 0;
    endResetModel();
}

void TFolderFileModel::SetEntries(std::vector<TFolderEntry> entries, bool withFolders) {
    // Links are never listed, and folders only when withFolders is set.
    std::erase_if(entries,
                  [&](const TFolderEntry& e) { return e.IsLink || (e.IsDir && !withFolders); });
    // Folders move ahead of files, and each group keeps its incoming order.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const TFolderEntry& e) { return e.IsDir; });
    Show(std::move(entries));
}

int TFolderFileModel::ListFiles(const std::string& dir) {
    std::vector<TFolderEntry> entries;
    // On success the descriptor stays open, because it is handed to the statter below.
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Show runs in every case, so the previous folder's list never stays after a failed listing.
    const int error = dirFd < 0 ? errno : ListFolderNames(dirFd, entries);
    std::erase_if(entries, [](const TFolderEntry& e) { return e.IsLink || e.IsDir; });
    Show(std::move(entries));
    // On failure or an empty folder no statter is started, so the descriptor is closed here and
    // StatsComplete is already true.
    if (error != 0 || FEntries.empty()) {
        if (dirFd >= 0)
            close(dirFd);
        return error;
    }
    FStatsMissing = FEntries.size();
    // The listing number is captured so that a batch arriving after a later Show can be recognised
    // and dropped.
    const unsigned listing = FListing;
    FStatter = std::make_unique<TFolderStatter>(
        dirFd, FEntries, [this, listing](size_t first, std::vector<TEntryStat> stats) {
            // Batches come from stat threads. Queuing the call on this object runs TakeStats on
            // the model's thread, and the stats are moved into the lambda so they survive the hop.
            QMetaObject::invokeMethod(
                this,
                [this, listing, first, stats = std::move(stats)] {
                    TakeStats(listing, first, stats);
                },
                Qt::QueuedConnection);
        });
    return 0;
}

void TFolderFileModel::TakeStats(unsigned listing, size_t first,
                                 const std::vector<TEntryStat>& stats) {
    // This batch belongs to an earlier listing, and its indexes would address entries that are no
    // longer there.
    if (listing != FListing)
        return;
    for (size_t i = 0; i < stats.size(); ++i) {
        TFolderEntry& entry = FEntries[first + i];
        // An entry counts as vanished when the stat did not keep it or it changed between file and
        // folder. Its row stays until every batch is in, so row numbers don't shift while stats
        // arrive.
        if (!stats[i].Kept || stats[i].IsDir != entry.IsDir)
            FVanished.push_back(first + i);
        entry.Size = stats[i].Size;
        entry.MTime = stats[i].MTime;
    }
    FStatsMissing -= stats.size();
    // Marks the date and size columns (1 and 2) of all rows as changed, because after a sort the
    // batch's entries may sit at any row.
    if (!FRows.empty())
        emit dataChanged(index(0, 1), index(rowCount({}) - 1, 2));
    if (FStatsMissing > 0)
        return;
    // This was the last batch: the statter is done, the vanished rows go, and a date or size sort
    // that sort() deferred now runs.
    FStatter.reset();
    DropVanished();
    if (FPendingSort) {
        const auto [column, order] = *FPendingSort;
        FPendingSort.reset();
        SortRows(column, order);
    }
}

// Removes the rows of vanished files one by one, so that the selection of the others stays.
void TFolderFileModel::DropVanished() {
    // The list is sorted so binary_search can test each row's entry. Walking the rows from the end
    // keeps the lower row numbers valid while rows are erased; for example, with FRows {2, 0, 1}
    // and entry 0 vanished, row 1 is removed and {2, 1} is left.
    std::sort(FVanished.begin(), FVanished.end());
    for (int row = static_cast<int>(FRows.size()) - 1; row >= 0; --row)
        if (std::binary_search(FVanished.begin(), FVanished.end(), size_t(FRows[row]))) {
            beginRemoveRows({}, row, row);
            FRows.erase(FRows.begin() + row);
            endRemoveRows();
        }
    FVanished.clear();
}

// Linear search for the exact name over the shown rows; the result is -1 when no row has it.
int TFolderFileModel::Row(const std::string& name) const {
    for (size_t row = 0; row < FRows.size(); ++row)
        if (Entry(static_cast<int>(row)).Name == name)
            return static_cast<int>(row);
    return -1;
}

int TFolderFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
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
    // An MTime of 0 means no date is known yet and shows as empty; folders show no size.
    const TFolderEntry& entry = Entry(index.row());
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
    // Date and size sorts wait for complete stats, the last request wins, and TakeStats runs it. A
    // name sort runs at once and cancels any pending sort.
    if ((column == 1 || column == 2) && !StatsComplete()) {
        FPendingSort.emplace(column, order);
        return;
    }
    FPendingSort.reset();
    SortRows(column, order);
}

void TFolderFileModel::SortRows(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged();
    // The persistent indexes, such as the view's selection, are recorded as entries before sorting
    // and mapped back to their new rows afterwards, so the selection follows the files.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entryOf;
    for (const QModelIndex& index : before)
        entryOf.push_back(FRows[index.row()]);
    const auto less = [this, column](int ia, int ib) {
        const TFolderEntry& a = FEntries[ia];
        const TFolderEntry& b = FEntries[ib];
        // Folders come before files in ascending order; the descending reverse puts them after the
        // files.
        if (a.IsDir != b.IsDir)
            return a.IsDir;
        if (column == 1)
            return a.MTime < b.MTime;
        if (column == 2)
            return a.Size < b.Size;
        return a.Name < b.Name;
    };
    std::stable_sort(FRows.begin(), FRows.end(), less);
    if (order == Qt::DescendingOrder)
        std::reverse(FRows.begin(), FRows.end());
    // rowOf inverts FRows; for FRows {2, 0, 1}, rowOf is {1, 2, 0}.
    std::vector<int> rowOf(FEntries.size());
    for (size_t row = 0; row < FRows.size(); ++row)
        rowOf[FRows[row]] = static_cast<int>(row);
    QModelIndexList after;
    for (size_t i = 0; i < entryOf.size(); ++i)
        after.push_back(index(rowOf[entryOf[i]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

} // namespace tx
