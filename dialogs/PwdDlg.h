#pragma once
// The password dialog: asks for an existing password, for example to read an encrypted
// backup; the caller may offer "Skip" to pass over one file.

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tx {

class TPasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPasswordDialog(QWidget* parent = nullptr);

    // The field starts empty. OK (mrOk) sets pwd to the entered text; Cancel (mrCancel)
    // and Skip (mrYes, shown only with `skip`) leave it unchanged. Returns the result.
    int Execute(QPoint pos, const QString& title, const QString& prompt, bool skip, QString& pwd);
    // The same, with the password as Windows-1252 bytes for the cipher.
    int Execute(QPoint pos, const QString& title, const QString& prompt, bool skip,
                std::string& pwd);

protected:
    void reject() override;

private:
    QLabel* lblPrompt;
    QLineEdit* edtPwd;
    QToolButton* bbPaste;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* btnSkip;
};

// Asks for a password at the centring position; pwd receives Windows-1252 bytes on OK.
// Returns mrOk, mrCancel or (with `skip`) mrYes.
int InputPassword(QWidget* parent, const DlgText& title, const DlgText& prompt, bool skip,
                  std::string& pwd);

} // namespace tx
