/*
 * Runs the engine on a worker thread that writes into FProgress, while the window, if any, reads
 * FProgress on the Qt thread. The worker posts RunEnded back to this object's thread. RunEnded
 * joins the thread, decides how the window ends, and then either emits Done at once or leaves it
 * to the window's Closed signal. A window is made at Start when the prompt mode shows one during
 * the run, or later in RunEnded when only the end needs it.
 */
#include "engine/status/StatusRun.h"

#include "dialogs/DialogTypes.h"
#include "engine/Engine.h"
#include "engine/EngineOptions.h"
#include "engine/status/StatusWindow.h"

#include <QFileInfo>

namespace tx {

namespace {

// completeBaseName drops only the last suffix: a job file a.b.job gives the name a.b.
std::string JobNameOf(const std::vector<std::string>& args) {
    return QFileInfo(QStr(ParseEngineOptions(args).JobFile)).completeBaseName().toStdString();
}

} // namespace

TStatusRun::TStatusRun(std::vector<std::string> args, QObject* parent)
    : QObject(parent), FArgs(std::move(args)), FOptions(ParseStatusOptions(FArgs)),
      FJobName(JobNameOf(FArgs)) {}

// The stop comes before the join, so a running engine ends and its thread, which captures this,
// never outlives the object.
TStatusRun::~TStatusRun() {
    if (FThread.joinable()) {
        StopEngine();
        FThread.join();
    }
}

int TStatusRun::WaitForEnd() {
    if (FThread.joinable())
        FThread.join();
    // The exit code comes from the progress record, where the worker stored it with Finish.
    return FProgress.Snapshot().ExitCode;
}

void TStatusRun::Start() {
    if (ShowsDuringRun(FOptions.Prompt))
        MakeWindow();
    // The queued invocation makes RunEnded run on this object's thread, not on the worker's.
    FThread = std::thread([this] {
        int rc = RunEngine(FArgs, &FProgress);
        FProgress.Finish(rc);
        QMetaObject::invokeMethod(
            this, [this, rc] { RunEnded(rc); }, Qt::QueuedConnection);
    });
}

void TStatusRun::MakeWindow() {
    FWindow = std::make_unique<TStatusWindow>(FProgress, FJobName, FOptions.OnTop);
    connect(FWindow.get(), &TStatusWindow::StopRequested, this, [this] {
        FStoppedByWindow = true;
        StopEngine();
    });
    connect(FWindow.get(), &TStatusWindow::Closed, this, [this] { emit Done(FExitCode); });
    FWindow->show();
}

void TStatusRun::RunEnded(int exitCode) {
    // The worker posts this as its last step, so the join returns promptly and Running() becomes
    // false.
    FThread.join();
    FExitCode = exitCode;
    bool failed = (exitCode != exOk && exitCode != exAborted) || FProgress.Snapshot().Errors > 0;
    // A stop by a signal (Ctrl+C, the system shutting down) ends the program as well.
    TEndOfWindow end = EngineStopped() && !FStoppedByWindow ? TEndOfWindow::None
                                                            : EndOfWindow(FOptions.Prompt, failed);
    // Without a window and with nothing to show at the end, Done is emitted straight away. A
    // Silent run that failed gets its window only at this point.
    if (end == TEndOfWindow::None && !FWindow) {
        emit Done(exitCode);
        return;
    }
    if (!FWindow)
        MakeWindow();
    // A value of -1 keeps the window until the user closes it; 0 closes it at once.
    FWindow->ShowFinished(exitCode, end == TEndOfWindow::ByUser      ? -1
                                    : end == TEndOfWindow::AfterWait ? FOptions.WaitSeconds
                                                                     : 0);
}

} // namespace tx
