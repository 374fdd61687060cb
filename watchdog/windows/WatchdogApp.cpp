/*
 * Starts the program. InitProgram gets the arguments before the QApplication and the main window
 * exist; the window then either starts monitoring at once and stays in the tray, or is shown, and
 * exec runs the message loop until the window calls quit.
 */
#include "watchdog/windows/WatchdogApp.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/ToolkitTranslation.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/InitProg.h"
#include "watchdog/windows/WatchdogMain.h"
#include "watchdog/windows/WatchdogTray.h"

#include <QApplication>
#include <QSessionManager>
#include <QSplashScreen>
#include <QTimer>

#include <string>
#include <vector>

namespace tx {

namespace {

// The start screen shown for 3 seconds while the window goes to the background.
void ShowStartScreen() {
    QPixmap pixmap(360, 90);
    pixmap.fill(QColor(40, 90, 160));
    auto* splash = new QSplashScreen(pixmap);
    const TFileVersionInfo info = GetFileVersionInfo();
    splash->showMessage(QStr(info.InternalName + "\n" + VersionText(info.Version)), Qt::AlignCenter,
                        Qt::white);
    splash->show();
    // The splash has no parent; deleteLater after 3000 ms frees it.
    QTimer::singleShot(3000, splash, [splash] { splash->deleteLater(); });
}

} // namespace

int RunWatchdog(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InitProgram({.ProgramName = "TxWatchdog",
                 .Arguments = arguments,
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"Units"}});
    QApplication application(argc, argv);
    InstallToolkitTranslation();
    // Closing the window may only hide it in the tray, so the last closed window must not end the
    // program; closeEvent calls quit itself.
    QApplication::setQuitOnLastWindowClosed(false);
    TMainForm form(arguments);
    // The session ends (shutdown or logoff): the settings and pending files are kept.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.SaveSettings(); });
    // True only with "force" when monitoring began and background mode is on; then only the splash
    // and the tray icon appear.
    if (form.StartForced()) {
        ShowStartScreen();
        form.Tray()->ShowIcon(true);
    } else {
        form.show();
    }
    return QApplication::exec();
}

} // namespace tx
