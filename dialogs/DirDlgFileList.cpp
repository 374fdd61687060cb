/*
 * Shows the files of one folder as a flat four-column table. The dialog hands over a finished list
 * through SetItems or Clear, and each of them resets the whole model. The view then pulls text,
 * alignment and icons row by row through data. Type names come from the MIME database by extension
 * alone, and sizes from ByteSizeString, which formats with the current locale.
 */
#include "dialogs/DirDlgFileList.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>

namespace tx {

TDirFileModel::TDirFileModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDirFileModel::SetItems(std::vector<TDirItem> items) {
    beginResetModel();
    FItems = std::move(items);
    endResetModel();
}

int TDirFileModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows, so no row ever has children of its own.
    return parent.isValid() ? 0 : static_cast<int>(FItems.size());
}

int TDirFileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colCount;
}

QVariant TDirFileModel::Text(const TDirItem& item, int column) const {
    switch (column) {
    case colName:
        return QString::fromStdString(item.Name);
    case colSize:
        return ByteSizeString(item.Size);
    case colType: {
        // Read only for the rows on screen: by the name alone, so large folders stay quick.
        static const QMimeDatabase mimes;
        const QMimeType type =
            mimes.mimeTypeForFile(QString::fromStdString(item.Name), QMimeDatabase::MatchExtension);
        // A name with no known extension gets the default MIME type and is shown as plain "File".
        return type.isDefault() ? QStr(_("File")) : type.comment();
    }
    case colModified:
        return QLocale().toString(QDateTime::fromSecsSinceEpoch(item.MTime), QLocale::ShortFormat);
    default:
        return {};
    }
}

QVariant TDirFileModel::data(const QModelIndex& index, int role) const {
    // A view still holding an index from before a reset can ask for a row past the end; it gets an
    // empty value.
    if (!index.isValid() || index.row() >= static_cast<int>(FItems.size()))
        return {};
    const TDirItem& item = FItems[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return Text(item, index.column());
    if (role == Qt::TextAlignmentRole && index.column() == colSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == colName) {
        static const QFileIconProvider icons;
        // Every row gets the same generic file icon, whatever its type.
        return icons.icon(QAbstractFileIconProvider::File);
    }
    return {};
}

QVariant TDirFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kCaptions[] = {"Name", "Size", "Type", "Date modified"};
    // Captions are translated on each call; a section outside the four columns gives nothing.
    return section >= 0 && section < colCount ? QStr(_(kCaptions[section])) : QVariant();
}

QString ByteSizeString(int64_t bytes) {
    // Example: 512 gives "512 B"; 1536 gives "1.50 KiB" in an English locale, with two decimals
    // and powers of 1,024.
    if (bytes < 1024)
        return QString::number(bytes) + " B";
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

} // namespace tx
