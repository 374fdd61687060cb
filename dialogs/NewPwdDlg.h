#pragma once
// The new-password dialog: takes a new password, optionally with a confirmation field and
// a minimum length, and rates it with a quality bar.

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tx {

class TQualityBar;

class TNewPwdDialog : public QDialog {
    Q_OBJECT

public:
    explicit TNewPwdDialog(QWidget* parent = nullptr);

    // With `show` both fields start with pwd and "Show password" is offered. With `confirm`
    // OK needs both fields equal, not empty and at least minLen characters long.
    // True only for OK; then pwd holds the entered password, else it is unchanged.
    bool Execute(QPoint pos, const QString& title, QString& pwd, bool confirm, bool show,
                 int minLen);
    // The same, with the password as Windows-1252 bytes for the cipher; a password with
    // characters that have no such byte is refused while the dialog is open.
    bool Execute(QPoint pos, const QString& title, std::string& pwd, bool confirm, bool show,
                 int minLen);

protected:
    void done(int result) override;

private:
    void UpdateBar();
    bool CheckEntries();
    void Refuse(const QString& message, QLineEdit* focus);

    QLineEdit* edtPwd;
    QToolButton* btnShow;
    QLineEdit* edtRepPwd;
    QLabel* lblRepPwd;
    TQualityBar* imgBar;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    bool FConf = false;
    int FMinLen = 0;
    bool FAnsi = false;
};

// Asks for a new password; pwd receives Windows-1252 bytes on OK.
bool InputNewPassword(QWidget* parent, QPoint pos, const DlgText& title, std::string& pwd,
                      bool confirm, bool show, int minLen);
// The short form: no confirmation, no "Show password", minimum length 8 for the bar.
bool InputNewPassword(QWidget* parent, QPoint pos, const DlgText& title, std::string& pwd);

} // namespace tx
