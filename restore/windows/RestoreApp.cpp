/*
 * Starts the restore program. It sets up program-wide state from the arguments, builds the Qt
 * application and picks a light or dark style from the command line and the desktop. It then shows
 * the main window and runs the event loop, returning its exit code.
 */
#include "restore/windows/RestoreApp.h"

#include "dialogs/AppStyle.h"
#include "dialogs/ToolkitTranslation.h"
#include "foundation/InitProg.h"
#include "restore/RestoreCommandLine.h"
#include "restore/windows/RestoreMain.h"

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

namespace tx {

int RunTxRestore(int argc, char* argv[], const std::function<void(TMainForm&)>& started) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InitProgram({.ProgramName = "TxRestore",
                 .Arguments = arguments,
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"Units", "Dialogs"}});
    QApplication application(argc, argv);
    InstallToolkitTranslation();
    QApplication::setDesktopFileName("txrestore");
    const bool dark = ParseRestoreCommandLine(arguments).Dark;
    ApplyAppStyle(UseDarkStyle(dark, true, DesktopPrefersDark()));
    TMainForm form(arguments);
    form.show();
    // A zero-delay timer runs started only once the event loop is running; both captures are
    // references that outlive exec.
    if (started)
        QTimer::singleShot(0, &form, [&form, &started] { started(form); });
    return QApplication::exec();
}

} // namespace tx
