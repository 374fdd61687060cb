// The program tresorix with windows: decides whether a person can see a status window,
// loads the window's texts and runs the engine behind it.

#include "dialogs/ToolkitTranslation.h"
#include "engine/Engine.h"
#include "engine/EngineOptions.h"
#include "engine/status/StatusRun.h"
#include "foundation/InitProg.h"
#include "platform/Translation.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tx {

namespace {

std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool ShowsNobody(std::string_view platform) {
    return platform.starts_with("offscreen") || platform.starts_with("minimal");
}

// A platform of Qt's chosen on purpose counts, unless it is one that shows nothing;
// otherwise an X or Wayland display must be named.
bool PersonCanSee() {
    std::string_view platform = Env("QT_QPA_PLATFORM");
    if (!platform.empty())
        return !ShowsNobody(platform);
    return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
}

// A display that is named but cannot be reached would end the process at start; Qt
// falls back to the platform that shows nothing instead, and the run goes on without
// the window.
void FallBackWithoutDisplay() {
    if (Env("QT_QPA_PLATFORM").empty())
        qputenv("QT_QPA_PLATFORM", Env("DISPLAY").empty() ? "wayland;offscreen" : "xcb;offscreen");
}

// The run behind the window while the window's event loop runs.
TStatusRun* gRun = nullptr;

// Qt ends the process with exit() when the display goes away (the X server ends, the
// session is closed). The backup then goes on to its end without its window, and the
// process ends with the run's exit code.
void FinishWithoutDisplay() {
    if (!gRun)
        return;
    if (gRun->Running())
        std::fprintf(stderr, "%s\n",
                     _("The display went away: the run goes on without its window").c_str());
    int rc = gRun->WaitForEnd();
    std::fflush(nullptr);
    std::_Exit(rc);
}

bool WantsWindow(const std::vector<std::string>& args) {
    return RunsJobHere(ParseEngineOptions(args)) &&
           ParseStatusOptions(args).Prompt != TPromptMode::Quiet && PersonCanSee();
}

} // namespace

int RunEngineWithWindow(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!WantsWindow(args))
        return RunEngine(args);
    InitProgram({.ProgramName = "Tresorix",
                 .Arguments = args,
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"EngineStatus", "MailReports"}});
    FallBackWithoutDisplay();
    QApplication application(argc, argv);
    InstallToolkitTranslation();
    if (ShowsNobody(QGuiApplication::platformName().toStdString())) {
        std::fprintf(stderr, "%s\n", _("No display: the run goes on without its window").c_str());
        return RunEngine(args);
    }
    TStatusRun run(args);
    QObject::connect(&run, &TStatusRun::Done, &application, &QApplication::exit);
    gRun = &run;
    std::atexit(FinishWithoutDisplay);
    run.Start();
    int rc = QApplication::exec();
    gRun = nullptr;
    return rc;
}

} // namespace tx
