#pragma once
// The file list beside the folder dialog's tree: the files of the chosen folder with
// their size, type and time of the last change, sorted by name.

#include "dialogs/DirTreeListing.h"

#include <QAbstractTableModel>

#include <vector>

namespace tx {

class TDirFileModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { colName, colSize, colType, colModified, colCount };

    explicit TDirFileModel(QObject* parent = nullptr);

    void SetItems(std::vector<TDirItem> items);
    void Clear() { SetItems({}); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant Text(const TDirItem& item, int column) const;

    std::vector<TDirItem> FItems;
};

// A size as the suite shows it: bytes below 1,024, else KiB, MiB or GiB.
QString ByteSizeString(int64_t bytes);

} // namespace tx
