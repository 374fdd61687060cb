/*
 * Dialog for entering a new password, with an optional repeat field, a show toggle and a quality
 * bar. Execute resets the per-call state, places the dialog and runs it modally. The overridden
 * done lets OK close the dialog only after CheckEntries accepts the entries. The std::string
 * overload treats the password as Windows-1252 bytes and sets FAnsi for the duration of the call,
 * so characters that cannot be encoded are refused. InputNewPassword builds the dialog on the
 * stack.
 */
#include "dialogs/NewPwdDlg.h"

#include "dialogs/HintKey.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/PasswordField.h"
#include "dialogs/QualityBar.h"
#include "formats/PasswordQuality.h"
#include "formats/SafeFormat.h"
#include "platform/CodePages.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

namespace {

// The buddy link gives the label's mnemonic a target and supplies the field's F11 hint. The label
// is returned so the repeat row's label can be hidden.
QLabel* AddRow(QGridLayout* grid, int row, const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

} // namespace

// lblRepPwd is set when its row is added. The widgets are parentless until the layout is installed
// on the dialog.
TNewPwdDialog::TNewPwdDialog(QWidget* parent)
    : QDialog(parent, kNoSystemMenu), edtPwd(new QLineEdit), btnShow(new QToolButton),
      edtRepPwd(new QLineEdit), lblRepPwd(nullptr), imgBar(new TQualityBar),
      OKBtn(new QPushButton(QStr(_("OK")))), CancelBtn(new QPushButton(QStr(_("Cancel")))) {
    setObjectName("NewPwdDialog");
    edtPwd->setObjectName("edtPwd");
    MakePasswordField(edtPwd, QStr(_("Password")));
    edtRepPwd->setObjectName("edtRepPwd");
    MakePasswordField(edtRepPwd, QStr(_("Confirm password")));
    btnShow->setObjectName("btnShow");
    btnShow->setToolTip(QStr(_("Show password")));
    btnShow->setIcon(QIcon::fromTheme("view-reveal-symbolic"));
    btnShow->setText(QStr(_("Show"))); // shown where the desktop has no such icon
    btnShow->setCheckable(true);
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");

    auto* grid = new QGridLayout;
    AddRow(grid, 0, QStr(_("Enter password:")), edtPwd);
    grid->addWidget(btnShow, 0, 2);
    lblRepPwd = AddRow(grid, 1, QStr(_("Repeat password:")), edtRepPwd);
    AddRow(grid, 2, QStr(_("Quality:")), imgBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // With auto-default off, Enter always triggers OK, the default button, rather than whichever
    // button has focus.
    for (QPushButton* b : {OKBtn, CancelBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    OKBtn->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The fixed size constraint makes the dialog shrink when the repeat row is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edtPwd->setMinimumWidth(fontMetrics().averageCharWidth() * 30);

    connect(edtPwd, &QLineEdit::textChanged, this, &TNewPwdDialog::UpdateBar);
    connect(edtPwd, &QLineEdit::editingFinished, this, &TNewPwdDialog::UpdateBar);
    // One toggle switches both fields between plain and masked text.
    connect(btnShow, &QToolButton::toggled, this, [this](bool shown) {
        for (QLineEdit* edit : {edtPwd, edtRepPwd}) {
            edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        }
    });
    // Both buttons go through the overridden done, so OK is validated first.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    InstallHintKey(this);
}

bool TNewPwdDialog::Execute(QPoint pos, const QString& title, QString& pwd, bool confirm, bool show,
                            int minLen) {
    setWindowTitle(title);
    for (QLineEdit* edit : {edtPwd, edtRepPwd}) {
        // Without show the fields start empty, so an existing password is never filled in.
        edit->setText(show ? pwd : QString());
    }
    btnShow->setVisible(show);
    // Resetting here matters because the same dialog can be executed more than once.
    btnShow->setChecked(false);
    FConf = confirm;
    FMinLen = minLen;
    // Called before exec so the bar matches the prefilled text.
    UpdateBar();
    lblRepPwd->setVisible(confirm);
    edtRepPwd->setVisible(confirm);
    edtPwd->setFocus();
    // Resized after the visibility changes so PlaceDialog works with the final size.
    adjustSize();
    PlaceDialog(this, pos, dmActiveForm);
    // Any result other than mrOk leaves pwd unchanged.
    if (exec() != mrOk) {
        return false;
    }
    pwd = edtPwd->text();
    return true;
}

bool TNewPwdDialog::Execute(QPoint pos, const QString& title, std::string& pwd, bool confirm,
                            bool show, int minLen) {
    // The bytes are read as Windows-1252. FAnsi is set only while the inner Execute runs, and pwd
    // is rewritten with PasswordBytes only on OK.
    QString entered = QString::fromStdString(Win1252ToUtf8(pwd));
    FAnsi = true;
    const bool ok = Execute(pos, title, entered, confirm, show, minLen);
    FAnsi = false;
    if (ok) {
        pwd = PasswordBytes(entered);
    }
    return ok;
}

void TNewPwdDialog::UpdateBar() {
    const QString text = edtPwd->text();
    // Below the minimum length the bar shows 0 whatever PasswordQuality would give.
    imgBar->SetQuality(text.length() < FMinLen ? 0 : PasswordQuality(text.toStdString()));
}

void TNewPwdDialog::done(int result) {
    // Closing without OK always succeeds, and any result other than mrOk is mapped to mrCancel.
    // Escape reaches here through reject with 0 and becomes mrCancel; OK closes only if the
    // entries pass.
    if (result != mrOk || CheckEntries()) {
        QDialog::done(result == mrOk ? mrOk : mrCancel);
    }
}

bool TNewPwdDialog::CheckEntries() {
    const QString pwd = edtPwd->text();
    // A confirmed password protects data: an empty one would protect nothing.
    if (FConf && pwd.isEmpty() && edtRepPwd->text().isEmpty()) {
        Refuse(QStr(_("Please enter a password!")), edtPwd);
        return false;
    }
    // Length is checked only with confirmation. With FMinLen 8, "abc" entered twice gives the
    // length message, while "abcdefgh" against "abcdefgx" gives the mismatch message with focus on
    // the repeat field.
    if (FConf && (pwd != edtRepPwd->text() || (!pwd.isEmpty() && pwd.length() < FMinLen))) {
        if (pwd.length() < FMinLen) {
            Refuse(QStr(SafeFormat(_("Minimum length of password is %u characters"), {FMinLen})),
                   edtPwd);
        } else {
            Refuse(QStr(_("Passwords do not match!")), edtRepPwd);
        }
        return false;
    }
    // Only the byte overload sets FAnsi; the check lists the characters that Windows-1252 cannot
    // encode.
    const QString unusable = FAnsi ? CharsWithoutWin1252(pwd) : QString();
    if (!unusable.isEmpty()) {
        Refuse(QStr(SafeFormat(_("The password contains characters that cannot be used for "
                                 "encryption: %s"),
                               {unusable.toStdString()})),
               edtPwd);
        return false;
    }
    return true;
}

void TNewPwdDialog::Refuse(const QString& message, QLineEdit* focus) {
    // The error message is modal. Afterwards focus goes to the field to correct, and the dialog
    // stays open because done returned without closing.
    ErrorMessage(this, message);
    focus->setFocus();
}

bool InputNewPassword(QWidget* parent, QPoint pos, const DlgText& title, std::string& pwd,
                      bool confirm, bool show, int minLen) {
    // The dialog is on the stack; with no parent it opens over the active window.
    TNewPwdDialog dialog(parent ? parent : QApplication::activeWindow());
    return dialog.Execute(pos, title.str(), pwd, confirm, show, minLen);
}

bool InputNewPassword(QWidget* parent, QPoint pos, const DlgText& title, std::string& pwd) {
    // No repeat field, no prefilled text and no show button, with a minimum length of 8.
    return InputNewPassword(parent, pos, title, pwd, false, false, 8);
}

} // namespace tx
