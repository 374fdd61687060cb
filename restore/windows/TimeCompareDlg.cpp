/*
 * Builds the modal dialog for the timestamp tolerance and the summer-time checkbox. Execute loads
 * the caller's values into the controls, shows the dialog and writes the values back only when OK
 * is pressed. The object names set on the controls and buttons let them be looked up by name, for
 * example with findChild.
 */
#include "restore/windows/TimeCompareDlg.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tx {

TTimeCompareDialog::TTimeCompareDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TTimeCompareDialog");
    setWindowTitle(QStr(_("Settings for file comparison by timestamp")));
    seTolerance = new QSpinBox(this);
    seTolerance->setObjectName("seTolerance");
    // setValue in Execute clamps a tolerance outside this range, so 0 comes back as 1 and 9000 as
    // 7200 if the user presses OK.
    seTolerance->setRange(1, 7200);
    seTolerance->setToolTip(QStr(_("Number of seconds")));
    cbIgnoreDst = new QCheckBox(QStr(_("Ignore 1 hour winter/summer time difference")), this);
    cbIgnoreDst->setObjectName("cbIgnoreDst");
    auto* form = new QFormLayout;
    form->addRow(QStr(_("Time comparison tolerance in s:")), seTolerance);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cbIgnoreDst);
    layout->addWidget(buttons);
}

bool TTimeCompareDialog::Execute(QPoint pos, int& tolerance, bool& ignoreDst) {
    seTolerance->setValue(tolerance);
    cbIgnoreDst->setChecked(ignoreDst);
    // The size is fitted to the freshly set contents before the dialog is moved, so it opens at
    // the requested point with its final size.
    adjustSize();
    // A null point, (0, 0), leaves the default placement, so exactly that position cannot be
    // requested.
    if (!pos.isNull())
        move(pos);
    // On Cancel or when the dialog is closed, both reference parameters stay as they were passed
    // in.
    if (exec() != QDialog::Accepted)
        return false;
    tolerance = seTolerance->value();
    ignoreDst = cbIgnoreDst->isChecked();
    return true;
}

} // namespace tx
