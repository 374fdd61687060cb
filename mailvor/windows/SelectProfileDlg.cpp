/*
 * A modal list dialog that shows every profile of a TProfileList by its profile name and gives
 * back the key of the one confirmed. The constructor builds the list and the OK and Cancel buttons
 * once. Execute refills the list on each call, preselects the entry that matches the given key,
 * places the dialog and runs it. Each item stores its index into ProfList as user data, so the
 * choice maps back to a list entry rather than to the shown text.
 */
#include "mailvor/windows/SelectProfileDlg.h"

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tx {

TSelectProfileDialog::TSelectProfileDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TSelectProfileDialog");
    setWindowTitle(QStr(_("Multiple profiles found")));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStr(_("Select Thunderbird profile:")), this);
    lbProfiles = new QListWidget(this);
    lbProfiles->setObjectName("lbProfiles");
    label->setBuddy(lbProfiles);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStr(_("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btOk");
    ok->setDefault(true);
    buttons->addButton(QStr(_("Cancel")), QDialogButtonBox::RejectRole)->setObjectName("btCancel");
    layout->addWidget(label);
    layout->addWidget(lbProfiles);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbProfiles, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

bool TSelectProfileDialog::Execute(QPoint APos, TProfileList& ProfList, std::string& Name) {
    if (Name.empty())
        Name = ProfList.DefaultProfile();
    const std::string shown = ProfList.DisplayName(Name);
    lbProfiles->clear();
    int selected = -1;
    for (int i = 0; i < ProfList.Count(); ++i) {
        const std::string& text = ProfList[i].Profile.ProfileName;
        auto* item = new QListWidgetItem(QString::fromStdString(text), lbProfiles);
        item->setData(Qt::UserRole, i);
        // Names are compared without regard to case against the display name of the key, and the
        // first match wins, so among duplicate names the first is selected.
        if (selected < 0 && SameText(text, shown))
            selected = i;
    }
    // With no match, selected is still -1 and the first row is selected instead.
    lbProfiles->setCurrentRow(std::max(selected, 0));
    adjustSize();
    PlaceDialog(this, APos, dmMainForm);
    if (exec() != QDialog::Accepted)
        return false;
    QListWidgetItem* item = lbProfiles->currentItem();
    // The index comes from the item's stored data, not its row. Without a current item it falls
    // back to 0. The range check leaves Name unchanged on an empty list, and the call still
    // returns true.
    int index = item ? item->data(Qt::UserRole).toInt() : 0;
    if (index >= 0 && index < ProfList.Count())
        Name = ProfList[index].Key;
    return true;
}

} // namespace tx
