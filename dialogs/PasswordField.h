#pragma once
// Pieces shared by the password dialogs.

#include <QString>
#include <Qt>

#include <string>

class QLineEdit;

namespace tx {

// A dialog frame with a title but no system menu.
inline constexpr Qt::WindowFlags kNoSystemMenu =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Masks the field with "*" and gives it its text hint.
void MakePasswordField(QLineEdit* edit, const QString& textHint);

// A password as the cipher takes it: Windows-1252 bytes.
std::string PasswordBytes(const QString& password);

// The characters of the password that Windows-1252 has no byte for, each once.
QString CharsWithoutWin1252(const QString& password);

} // namespace tx
