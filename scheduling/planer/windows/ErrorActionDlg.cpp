/*
 * Shows a modal dialog with one check box per error kind and converts between those boxes and an
 * integer bit mask, where box i stands for bit 1 << i. The constructor sets the boxes from the
 * incoming mask and Mask reads them back. ExecuteErrorActionDialog builds, places and runs the
 * dialog, and writes the mask back only after OK.
 */
#include "scheduling/planer/windows/ErrorActionDlg.h"

#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

TErrorActionDialog::TErrorActionDialog(QWidget* parent, const std::string& action, int mask)
    : QDialog(parent) {
    setObjectName("TErrorActionDialog");
    setWindowTitle(QString::fromStdString(_("Subsequent action")));
    auto* group = new QGroupBox(
        QString::fromStdString(SafeFormat(_("No %s on these errors"), {action})), this);
    group->setObjectName("gbErrors");
    auto* boxes = new QVBoxLayout(group);
    const char* texts[] = {"Task file not found", "Destination not accessible",
                           "Source directory not found", "Invalid task configuration",
                           "Other errors during backup"};
    // Box i maps to bit 1 << i, so mask 5 (bits 0 and 2) checks the first and third boxes. Bits
    // above bit 4 have no box, so Mask never returns them.
    for (int i = 0; i < 5; ++i) {
        FBoxes[i] = new QCheckBox(QString::fromStdString(_(texts[i])), group);
        // Object names carry the bit value: cbError1, cbError2, cbError4, cbError8 and cbError16.
        FBoxes[i]->setObjectName(QString("cbError%1").arg(1 << i));
        FBoxes[i]->setChecked((mask & (1 << i)) != 0);
        boxes->addWidget(FBoxes[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

int TErrorActionDialog::Mask() const {
    int mask = 0;
    for (int i = 0; i < 5; ++i)
        if (FBoxes[i]->isChecked())
            mask |= 1 << i;
    return mask;
}

bool ExecuteErrorActionDialog(QWidget* parent, QPoint pos, const std::string& action, int& mask) {
    TErrorActionDialog dialog(parent, action, mask);
    // The dialog gets its final size before it is moved to 'pos'.
    dialog.adjustSize();
    dialog.move(pos);
    // On Cancel, 'mask' is left as the caller passed it.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    mask = dialog.Mask();
    return true;
}

} // namespace tx
