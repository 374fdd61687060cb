#pragma once
// The file list of the directory mode: the entries of one folder (of the disk or inside a
// zip archive), produced row by row; folders inside archives are listed too, so that the
// user can walk into them.

#include "restore/FolderListing.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace tx {

class TFolderFileModel : public QAbstractTableModel {
public:
    // The files of the entries (and the folders when withFolders), in name order.
    void SetEntries(std::vector<TFolderEntry> entries, bool withFolders);
    const TFolderEntry& Entry(int row) const { return FEntries[row]; }
    int Row(const std::string& name) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<TFolderEntry> FEntries;
};

} // namespace tx
