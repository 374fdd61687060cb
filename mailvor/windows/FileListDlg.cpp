/*
 * Shows a read-only listing of a folder's files. ListProfileFiles fills the entries, ListingText
 * turns them into fixed-width lines of size, date and name under a header, with a totals line at
 * the end, and the dialog puts that text into a monospaced editor that never wraps. Execute fills
 * the editor only after the folder could be listed, so a failed listing returns false before the
 * window is placed or shown.
 */
#include "mailvor/windows/FileListDlg.h"

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "formats/SafeFormat.h"
#include "mailvor/ProfileFiles.h"
#include "platform/Translation.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

namespace {

// Column widths in characters. rightJustified pads but never cuts, so a size wider than 15
// characters shifts the rest of its line.
constexpr int kSizeWidth = 15;
constexpr int kDateWidth = 16;

QString Line(const QString& size, const QString& date, const QString& name) {
    return size.rightJustified(kSizeWidth) + "  " + date.leftJustified(kDateWidth) + "  " + name;
}

QString ListingText(const std::vector<TProfileFile>& files) {
    const QLocale locale;
    QStringList lines{Line(QStr(_("Size")), QStr(_("Modified")), QStr(_("Name")))};
    uintmax_t total = 0;
    size_t count = 0;
    for (const TProfileFile& file : files) {
        // A name ending in '/' marks a folder: it shows no size and counts toward neither total.
        // Entries "Mail/" and "a.msf" of 200 bytes give "Files: 1   Bytes: 200".
        const bool folder = !file.Name.empty() && file.Name.back() == '/';
        // Modified holds seconds since the epoch, shown in local time.
        const QString date =
            QDateTime::fromSecsSinceEpoch(file.Modified).toString("yyyy-MM-dd HH:mm");
        lines << Line(folder ? QString() : locale.toString(static_cast<qulonglong>(file.Size)),
                      date, QString::fromStdString(file.Name));
        if (!folder) {
            total += file.Size;
            ++count;
        }
    }
    // An empty line sets the totals apart, and both numbers use the locale's digit grouping.
    lines << QString()
          << QStr(SafeFormat(_("Files: %s   Bytes: %s"),
                             {locale.toString(static_cast<qulonglong>(count)).toStdString(),
                              locale.toString(static_cast<qulonglong>(total)).toStdString()}));
    return lines.join('\n');
}

} // namespace

TFileListDialog::TFileListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFileListDialog");
    auto* layout = new QVBoxLayout(this);
    meFiles = new QPlainTextEdit(this);
    meFiles->setObjectName("meFiles");
    meFiles->setReadOnly(true);
    meFiles->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font is needed for the padded columns to line up.
    meFiles->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStr(_("Close")), QDialogButtonBox::RejectRole)->setObjectName("btClose");
    layout->addWidget(meFiles);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(760, 480);
}

bool TFileListDialog::Execute(const QString& title, const std::string& folder) {
    std::vector<TProfileFile> files;
    if (!ListProfileFiles(folder, files))
        return false;
    setWindowTitle(title);
    meFiles->setPlainText(ListingText(files));
    PlaceDialog(this, DefaultPos, dmMainForm);
    exec();
    return true;
}

} // namespace tx
