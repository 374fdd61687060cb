#pragma once
// The file list of the directory mode: the entries of one folder (of the disk or inside a
// zip archive), produced row by row; folders inside archives are listed too, so that the
// user can walk into them. A folder of the disk shows its files by name at once; their
// sizes and dates follow in batches from stat threads.

#include "restore/FolderListing.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tx {

class TFolderFileModel : public QAbstractTableModel {
public:
    ~TFolderFileModel() override;

    // The files of the entries (and the folders when withFolders), in name order.
    void SetEntries(std::vector<TFolderEntry> entries, bool withFolders);
    // The files of a folder of the disk in name order, sizes and dates still to come.
    // Returns 0 or the errno of the failure to list it (the list is then empty).
    int ListFiles(const std::string& dir);
    // Every shown entry has its size and date; files that vanished meanwhile are gone.
    bool StatsComplete() const { return FStatsMissing == 0; }
    const TFolderEntry& Entry(int row) const { return FEntries[FRows[row]]; }
    int Row(const std::string& name) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders by size or date wait until the stats are complete.
    void sort(int column, Qt::SortOrder order) override;

private:
    void Show(std::vector<TFolderEntry> entries);
    void TakeStats(unsigned listing, size_t first, const std::vector<TEntryStat>& stats);
    void DropVanished();
    void SortRows(int column, Qt::SortOrder order);

    std::vector<TFolderEntry> FEntries; // in listing order; never changed while stat-ed
    std::vector<int> FRows;             // the entry of each row
    std::vector<size_t> FVanished;      // entries whose stat found them gone
    size_t FStatsMissing = 0;
    unsigned FListing = 0; // batches of an earlier listing are ignored
    std::optional<std::pair<int, Qt::SortOrder>> FPendingSort;
    std::unique_ptr<TFolderStatter> FStatter; // declared last: stopped before FEntries goes
};

} // namespace tx
