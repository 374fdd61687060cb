#pragma once
// Qt's own texts (standard buttons, the file, font and print dialogs, context menus of
// edit fields) in the language the program's start-up chose.

namespace tx {

// Installs Qt's catalog of the start-up language into the running QApplication; English
// or a language Qt has no catalog for leaves Qt's texts as they are. Needs the
// QApplication and the start-up values.
void InstallToolkitTranslation();

} // namespace tx
