#pragma once
// Printing lines of a log: a bold header on every page (title, page number, file name,
// a rule), the lines in the settings' font, lines wider than the page wrapped at a blank,
// a path delimiter or "}" and continued after "* ". Units are tenths of a millimetre.

#include "dialogs/PrinterSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

namespace tx {

// name shortened to at most maxLength characters: the folders before the file name give
// way to "..." so that the longest leading part stays; without a folder, "..." and the
// end of the name.
QString ShortenFileName(const QString& name, int maxLength);

// The printed pieces of one line: each fits (by `fits`) or holds a single character; the
// second and later begin with "* ".
QStringList WrapLine(const QString& line, const std::function<bool(const QString&)>& fits);

// Prints count lines from lineAt(first) on with the settings' font, margins and
// orientation; false when the printer cannot print.
bool PrintLines(QPrinter& printer, const TPrinterSettings& settings, const QString& title,
                const QString& fileName, int first, int count,
                const std::function<QString(int)>& lineAt);

} // namespace tx
