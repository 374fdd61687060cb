/*
 * Builds the password prompt and its two Execute forms: the QString form runs the modal loop, and
 * the std::string form converts its result to cipher bytes. The buttons end the dialog through
 * done with mrOk, mrCancel or mrYes. reject is routed to mrCancel, so Escape and closing return
 * the same code as Cancel.
 */
#include "dialogs/PwdDlg.h"

#include "dialogs/HintKey.h"
#include "dialogs/PasswordField.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

TPasswordDialog::TPasswordDialog(QWidget* parent)
    : QDialog(parent, kNoSystemMenu), lblPrompt(new QLabel), edtPwd(new QLineEdit),
      bbPaste(new QToolButton), OKBtn(new QPushButton(QStr(_("OK")))),
      CancelBtn(new QPushButton(QStr(_("Cancel")))), btnSkip(new QPushButton(QStr(_("Skip")))) {
    setObjectName("PasswordDialog");
    lblPrompt->setObjectName("lblPrompt");
    // Plain text, so a prompt containing markup characters is shown literally.
    lblPrompt->setTextFormat(Qt::PlainText);
    edtPwd->setObjectName("edtPwd");
    MakePasswordField(edtPwd, QStr(_("Password")));
    edtPwd->setToolTip(QStr(_("Password")));
    bbPaste->setObjectName("bbPaste");
    bbPaste->setToolTip(QStr(_("Paste from clipboard")));
    bbPaste->setIcon(QIcon::fromTheme("edit-paste"));
    bbPaste->setText(QStr(_("Paste"))); // shown where the desktop has no such icon
    // StrongFocus makes the paste button reachable with Tab.
    bbPaste->setFocusPolicy(Qt::StrongFocus);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn->setObjectName("CancelBtn");
    btnSkip->setObjectName("btnSkip");

    auto* label = new QLabel(QStr(_("Password:")));
    label->setBuddy(edtPwd);
    auto* field = new QHBoxLayout;
    field->addWidget(label);
    field->addWidget(edtPwd, 1);
    field->addWidget(bbPaste);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {OKBtn, CancelBtn, btnSkip}) {
        // No button is auto-default; with OK set as default, Enter in the field presses OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addLayout(field);
    layout->addLayout(buttons);
    // The dialog follows its contents and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // About thirty average characters wide.
    edtPwd->setMinimumWidth(fontMetrics().averageCharWidth() * 30);

    connect(bbPaste, &QToolButton::clicked, this, [this] {
        // Cleared first, so a paste replaces the whole field instead of inserting at the cursor.
        edtPwd->clear();
        edtPwd->paste();
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnSkip, &QPushButton::clicked, this, [this] { done(mrYes); });
    InstallHintKey(this);
}

int TPasswordDialog::Execute(QPoint pos, const QString& title, const QString& prompt, bool skip,
                             QString& pwd) {
    setWindowTitle(title);
    // CRLF pairs are turned into single newlines for the label.
    lblPrompt->setText(QString(prompt).replace("\r\n", "\n"));
    // Cleared on each call, so a reused dialog never shows an earlier password.
    edtPwd->clear();
    btnSkip->setVisible(skip);
    edtPwd->setFocus();
    // Sized before placing, so placement uses the size with or without Skip.
    adjustSize();
    PlaceDialog(this, pos, dmActiveForm);
    const int result = exec();
    if (result == mrOk) {
        pwd = edtPwd->text();
    }
    return result;
}

int TPasswordDialog::Execute(QPoint pos, const QString& title, const QString& prompt, bool skip,
                             std::string& pwd) {
    QString entered;
    const int result = Execute(pos, title, prompt, skip, entered);
    if (result == mrOk) {
        // Converted only on OK; otherwise pwd keeps its previous bytes.
        pwd = PasswordBytes(entered);
    }
    return result;
}

void TPasswordDialog::reject() {
    done(mrCancel);
}

int InputPassword(QWidget* parent, const DlgText& title, const DlgText& prompt, bool skip,
                  std::string& pwd) {
    // Without a parent, the active window owns the dialog.
    TPasswordDialog dialog(parent ? parent : QApplication::activeWindow());
    return dialog.Execute(DefaultPos, title.str(), prompt.str(), skip, pwd);
}

} // namespace tx
