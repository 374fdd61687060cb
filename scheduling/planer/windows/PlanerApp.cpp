/*
 * Starts TxPlaner. Program init, option parsing, the settings folders and the engine path are set
 * up first for every run, and then the path splits on whether a display exists. With a schedule
 * name on the command line, that schedule is started first through StartPlaner, using console or
 * window prompts, and the program exits with its code only when the result reports Done.
 * Otherwise, a display leads to the main window with the scheduled tasks attached, and no display
 * leads to an error on stderr and exit code 1.
 */
#include "scheduling/planer/windows/PlanerApp.h"

#include "dialogs/AppStyle.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ToolkitTranslation.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/InitProg.h"
#include "foundation/SettingsFolders.h"
#include "foundation/TxUtils.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Translation.h"
#include "scheduling/WinTask.h"
#include "scheduling/planer/PlanerOptions.h"
#include "scheduling/planer/PlanerStart.h"
#include "scheduling/planer/ScheduleCycle.h"
#include "scheduling/planer/windows/PlanerMain.h"
#include "scheduling/planer/windows/PlanerPrompts.h"
#include "scheduling/planer/windows/WizardTasks.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace tx {

namespace {

// TestToday can supply a fixed date; only when it returns false is the clock's local date used.
// Both paths turn year, month and day into a day number.
int Today() {
    int year = 0, month = 0, day = 0;
    if (!TestToday(year, month, day)) {
        const LocalDateTime now = CurrentClock().Now();
        return DayNumber(now.year, now.month, now.day);
    }
    return DayNumber(year, month, day);
}

struct TPlanerStartup {
    TPlanerOptions Options;
    TSettingsFolders Folders;
    std::string Engine;
};

// The context points at this function's local engine runner and event log, so those pointers are
// valid only until the function returns.
TStartResult RunByName(const TPlanerStartup& s, bool batch, TPlanerPrompts& prompts) {
    TProcessEngineRunner engine;
    TSyslogEventLog log;
    const TRunContext context{.EnginePath = s.Engine,
                              .IniName = s.Folders.IniName,
                              .IsBatch = batch,
                              .IntAct = s.Options.IntAct,
                              .Wait = s.Options.Wait,
                              .Engine = &engine,
                              .Log = &log,
                              .Prompts = &prompts};
    return StartPlaner(context, s.Options.SchedName, s.Options.OtherOptions,
                       DefaultOptions(s.Options, s.Folders.IniName), Today());
}

} // namespace

int RunTxPlaner(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InitProgram({.ProgramName = "TxPlaner",
                 .Arguments = arguments,
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"Units", "Dialogs"}});
    TPlanerStartup startup{ParsePlanerOptions(arguments), TSettingsFolders(), FindEngine()};
    // Folders are resolved after parsing because the command-line Ini option is passed to Resolve.
    startup.Folders.Resolve({.Ini = startup.Options.Ini});
    const bool batch = IsBatchSession();
    const bool display = HasDisplay();
    // Without a display, a run by schedule name is the only work possible; if there is no name or
    // the run is not Done, the program fails with 1.
    if (!display) {
        TConsolePrompts prompts;
        if (!startup.Options.SchedName.empty())
            if (const TStartResult result = RunByName(startup, batch, prompts); result.Done)
                return result.ExitCode;
        std::fprintf(stderr, "TxPlaner: %s\n", _("No display available!").c_str());
        return 1;
    }
    // QApplication must exist before the translation, the style or any widget is created. From
    // this point on, a run by name uses window prompts.
    QApplication application(argc, argv);
    InstallToolkitTranslation();
    ApplyAppStyle(UseDarkStyle(startup.Options.UseDarkMode, false, DesktopPrefersDark()));
    if (!startup.Options.SchedName.empty()) {
        TWindowPlanerPrompts prompts(nullptr);
        if (const TStartResult result = RunByName(startup, batch, prompts); result.Done)
            return result.ExitCode;
    }
    // The window gets the same default options as a run by name, plus its own executable path as
    // the target for shortcuts and tasks.
    THauptForm form({.IniName = startup.Folders.IniName,
                     .JobDir = startup.Folders.JobDir,
                     .EnginePath = startup.Engine,
                     .DefOptions = DefaultOptions(startup.Options, startup.Folders.IniName),
                     .ProgramPath = QCoreApplication::applicationFilePath().toStdString(),
                     .Wait = startup.Options.Wait,
                     .IntAct = startup.Options.IntAct});
    std::unique_ptr<TWinTaskScheduler> scheduler;
    // If the task scheduler fails to start, the program ends before the window is shown, with a
    // message naming the program and its version.
    if (const HResult status = StartTaskScheduler(scheduler); status < 0) {
        const TFileVersionInfo info = GetFileVersionInfo();
        ErrorMessage(nullptr, info.InternalName + " " + VersionText(info.Version) + "\r\n" +
                                  TaskSchedulerErrorText(status));
        return 1;
    }
    // The window takes ownership of the tasks object, which is built from the scheduler and the
    // form.
    form.SetTasks(std::make_unique<TWizardTasks>(std::move(scheduler), &form));
    form.show();
    // Runs the event loop until the application quits and returns its result as the exit code.
    return QApplication::exec();
}

} // namespace tx
