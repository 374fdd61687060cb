/*
 * Sets up masked password fields and turns a password into the cipher's Windows-1252 bytes, also
 * reporting which characters those bytes cannot hold.
 */
#include "dialogs/PasswordField.h"

#include "formats/PasswordText.h"

#include <QLineEdit>

namespace tx {

void MakePasswordField(QLineEdit* edit, const QString& textHint) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    edit->setPlaceholderText(textHint);
}

std::string PasswordBytes(const QString& password) {
    return PasswordCipherBytes(password.toStdString());
}

QString CharsWithoutWin1252(const QString& password) {
    QString missing;
    // Each code point is tested on its own, so a cleared fits flag names exactly one character,
    // and a repeated character is added only once.
    for (const uint cp : password.toUcs4()) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        bool fits = true;
        PasswordCipherBytes(ch.toStdString(), &fits);
        if (!fits && !missing.contains(ch)) {
            missing += ch;
        }
    }
    return missing;
}

} // namespace tx
