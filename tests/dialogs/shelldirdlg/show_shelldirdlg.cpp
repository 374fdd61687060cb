// Opens the folder dialog on a display, for screenshots and for looking at it by hand:
//   show_shelldirdlg <start folder> [zip-folders] [files] [de]
// "zip-folders" shows zip archives as folders, "files" ticks "Show files", "de" shows
// the German texts of the build's catalogs. Prints the chosen folder.

#include "dialogs/DialogTypes.h"
#include "dialogs/ShellDirDlg.h"
#include "foundation/IniFileUtils.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto has = [&](const char* word) {
        return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
    };
    if (has("de")) {
        const QString locale = QCoreApplication::applicationDirPath() + "/../share/locale";
        tx::LoadCatalogs(locale.toStdString(), "de", {"Dialogs"});
    }
    const std::string ini = tx::KnownFolder(tx::kfRoamingAppData) + "/show_shelldirdlg.ini";
    {
        tx::TUnicodeIniFile settings = tx::TUnicodeIniFile::CreateForWrite(ini);
        settings.WriteBool("DirDialog", "Fileview", has("files"));
    }
    tx::TShellDirDialog dialog;
    dialog.LoadFromIni(ini, "DirDialog");
    std::string dir = arguments.empty() ? std::string() : arguments[0];
    if (!dialog.Execute(tx::QStr(tx::_("Select directory")), true, true, !has("zip-folders"),
                        tx::HomeFolder(), dir))
        return 1;
    std::printf("%s\n", dir.c_str());
    return 0;
}
