/*
 * Edits a comma list as lines of a plain text box. Execute splits the list at commas into lines,
 * and on OK trims each line, drops blank ones and joins the rest with commas again, so Cancel
 * leaves the list untouched.
 */
#include "mailvor/windows/ListEditDlg.h"

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

TListEditDialog::TListEditDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TListEditDialog");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStr(_("Filter expressions:")), this);
    meItems = new QPlainTextEdit(this);
    meItems->setObjectName("meItems");
    label->setBuddy(meItems);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStr(_("OK")), QDialogButtonBox::AcceptRole)->setObjectName("btOk");
    buttons->addButton(QStr(_("Cancel")), QDialogButtonBox::RejectRole)->setObjectName("btCancel");
    layout->addWidget(label);
    layout->addWidget(meItems);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TListEditDialog::Execute(const QString& title, std::string& list) {
    setWindowTitle(title);
    // SkipEmptyParts drops empty items, so "a,,b," shows as the two lines "a" and "b".
    const QStringList items = QString::fromStdString(list).split(',', Qt::SkipEmptyParts);
    meItems->setPlainText(items.join('\n'));
    PlaceDialog(this, DefaultPos, dmMainForm);
    if (exec() != QDialog::Accepted)
        return false;
    QStringList edited;
    // Trimming happens only here, so " *.tmp " is saved as "*.tmp". A comma typed inside a line
    // stays and makes two items the next time the list is split.
    for (const QString& line : meItems->toPlainText().split('\n')) {
        if (!line.trimmed().isEmpty())
            edited << line.trimmed();
    }
    list = edited.join(',').toStdString();
    return true;
}

} // namespace tx
