/*
 * Edits a list of text entries: Execute loads the entries into an editable list and the side
 * buttons add, edit, delete and move them. Only on OK are the trimmed, non-empty texts written
 * back to the caller's vector.
 */
#include "restore/windows/ExpressionListDlg.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

TExpressionListDialog::TExpressionListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TExpressionListDialog");
    lbItems = new QListWidget(this);
    lbItems->setObjectName("lbItems");
    auto* side = new QVBoxLayout;
    // Creates a named side button, stacks it in the side column and connects its click to slot.
    const auto add = [&](const char* name, const std::string& text, auto slot) {
        auto* button = new QPushButton(QStr(text), this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, slot);
        side->addWidget(button);
    };
    // A new empty item is made editable, selected and opened for editing at once; left empty, it
    // is dropped when the list is read back.
    add("btAdd", _("Add"), [this] {
        auto* item = new QListWidgetItem(QString(), lbItems);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        lbItems->setCurrentItem(item);
        lbItems->editItem(item);
    });
    add("btEditItem", _("Edit"), [this] {
        if (QListWidgetItem* item = lbItems->currentItem())
            lbItems->editItem(item);
    });
    // Deleting the item removes it from the list; with no current item nothing is deleted.
    add("btDelete", _("Delete"), [this] { delete lbItems->currentItem(); });
    add("btUp", _("Up"), [this] { Move(-1); });
    add("btDown", _("Down"), [this] { Move(1); });
    side->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(lbItems, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(420, 300);
}

// Moves the current item by step rows: row 2 with -1 goes to row 1. Nothing happens with no
// current row or when the target lies outside the list, and the moved row is selected again.
void TExpressionListDialog::Move(int step) {
    const int row = lbItems->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= lbItems->count())
        return;
    QListWidgetItem* item = lbItems->takeItem(row);
    lbItems->insertItem(target, item);
    lbItems->setCurrentRow(target);
}

bool TExpressionListDialog::Execute(const QString& title, std::vector<std::string>& items) {
    setWindowTitle(title);
    lbItems->clear();
    for (const std::string& entry : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry), lbItems);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // On cancel, items is left as given.
    if (exec() != QDialog::Accepted)
        return false;
    items.clear();
    for (int i = 0; i < lbItems->count(); ++i)
        if (const QString text = lbItems->item(i)->text().trimmed(); !text.isEmpty())
            items.push_back(text.toStdString());
    return true;
}

} // namespace tx
