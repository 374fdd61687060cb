/*
 * Starts the program. It runs the shared start-up, refuses to run without a display unless forced
 * (a forced run switches to the offscreen platform), and takes a per-user instance lock. A second
 * start without force hands over to the running instance. Otherwise the main window runs and
 * listens on the lock's socket for later starts. The environment variable must be set before
 * QApplication exists, and the lock is taken before it.
 */
#include "mailvor/windows/MailvorApp.h"

#include "dialogs/MsgDialogs.h"
#include "dialogs/ToolkitTranslation.h"
#include "foundation/InitProg.h"
#include "mailvor/InstanceLock.h"
#include "mailvor/MailvorOptions.h"
#include "mailvor/windows/MailvorMain.h"
#include "mailvor/windows/SingleInstance.h"
#include "platform/Display.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QLocalServer>

#include <cstdio>
#include <string>
#include <vector>

namespace tx {

int RunMailvor(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InitProgram({.ProgramName = "Mailvor",
                 .Arguments = arguments,
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"Units", "MailReports"}});
    const bool force = ParseMailvorOptions(arguments).Force;
    if (!HasDisplay()) {
        if (!force) {
            std::fprintf(stderr, "Mailvor: %s\n", _("No display available!").c_str());
            return 1;
        }
        // An unattended run from cron or a system service: no window is ever shown.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const TInstanceLock lock(UserRuntimeFolder());
    QApplication application(argc, argv);
    InstallToolkitTranslation();
    // A second start without force asks the running instance to show itself; only when that fails
    // is the error shown. The exit code is 0 either way.
    if (lock.OtherInstance() && !force) {
        if (!ShowRunningInstance(lock.SocketPath()))
            ErrorMessageAt(nullptr, DefaultPos, _("Mailvor is already running!"));
        return 0;
    }
    TMainForm form(arguments);
    // A forced start can end here with an exit code, before any window is shown.
    if (const std::optional<int> exitCode = form.CheckForce(lock.OtherInstance()))
        return *exitCode;
    // The server stays alive on the stack until the message loop returns.
    QLocalServer server;
    ListenForLaterStarts(server, lock.SocketPath(), form);
    form.show();
    return QApplication::exec();
}

} // namespace tx
