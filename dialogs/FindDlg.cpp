/*
 * Builds the find dialog and exposes its search settings. The constructor creates the widgets and
 * sets them out in a grid beside a column of buttons. "Find next" only re-emits the FindNext
 * signal, so the connected receiver does the searching and the dialog stays open; Cancel rejects
 * it. The getters and setters read and write the widget states directly, with no copy kept in the
 * dialog.
 */
#include "dialogs/FindDlg.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tx {

namespace {

// Names a widget and returns the same pointer, so it can be created, named and stored in one
// initializer expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The widgets are created without a parent; installing the final layout on this dialog reparents
// them, and the dialog then owns and deletes them.
TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent), edFind(Named(new QLineEdit, "edFind")),
      cbMatchCase(Named(new QCheckBox(QStr(_("Match &case"))), "cbMatchCase")),
      cbWholeWord(Named(new QCheckBox(QStr(_("&Whole word"))), "cbWholeWord")),
      rbUp(Named(new QRadioButton(QStr(_("&Up"))), "rbUp")),
      rbDown(Named(new QRadioButton(QStr(_("&Down"))), "rbDown")) {
    setObjectName("FindDialog");
    setWindowTitle(QStr(_("Find")));
    auto* label = new QLabel(QStr(_("Find what:")));
    // The buddy gives the label's mnemonic its target, and ControlHint takes this label's text as
    // the edit field's F11 hint.
    label->setBuddy(edFind);
    auto* direction = new QGroupBox(QStr(_("Direction")));
    auto* directionRows = new QHBoxLayout(direction);
    directionRows->addWidget(rbUp);
    directionRows->addWidget(rbDown);
    rbUp->setChecked(true); // each load of the viewer turns the search upwards
    auto* bbFindNext = Named(new QPushButton(QStr(_("&Find next"))), "bbFindNext");
    auto* bbCancel = Named(new QPushButton(QStr(_("Cancel"))), "bbCancel");
    bbFindNext->setDefault(true);
    connect(bbFindNext, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Find next is enabled only while there is text. It starts disabled because the empty field
    // emits no textChanged at construction, while SetFindText does emit it.
    connect(edFind, &QLineEdit::textChanged, this,
            [bbFindNext](const QString& text) { bbFindNext->setEnabled(!text.isEmpty()); });
    bbFindNext->setEnabled(false);

    // Row 0 holds the label and the edit, which spans columns 1 and 2. Rows 1 and 2 hold the check
    // boxes across columns 0 and 1, and the direction box fills column 2 over both rows.
    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(edFind, 0, 1, 1, 2);
    grid->addWidget(cbMatchCase, 1, 0, 1, 2);
    grid->addWidget(cbWholeWord, 2, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bbFindNext);
    buttons->addWidget(bbCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

QString TFindDialog::FindText() const {
    return edFind->text();
}

void TFindDialog::SetFindText(const QString& text) {
    edFind->setText(text);
}

bool TFindDialog::Down() const {
    return rbDown->isChecked();
}

// The two radio buttons share the group box as parent and are auto-exclusive, so checking one
// unchecks the other and Down matches the button checked here.
void TFindDialog::SetDown(bool down) {
    (down ? rbDown : rbUp)->setChecked(true);
}

bool TFindDialog::MatchCase() const {
    return cbMatchCase->isChecked();
}

bool TFindDialog::WholeWord() const {
    return cbWholeWord->isChecked();
}

} // namespace tx
