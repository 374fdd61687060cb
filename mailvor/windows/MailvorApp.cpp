#include "mailvor/windows/MailvorApp.h"

#include "foundation/InitProg.h"
#include "mailvor/windows/MailvorMain.h"

#include <QApplication>

#include <string>
#include <vector>

namespace tx {

int RunMailvor(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InitProgram({.ProgramName = "Mailvor",
                 .Arguments = arguments,
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"Units"}});
    QApplication application(argc, argv);
    TMainForm form(arguments);
    if (form.CheckForce())
        return 0;
    form.show();
    return QApplication::exec();
}

} // namespace tx
