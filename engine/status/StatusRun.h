#pragma once
// One run of the engine behind its status window: the engine runs its command line on a
// thread of its own, the window shows it as the prompt options say, and Done tells when
// nothing is left to wait for (the window closed, or there was none to show).

#include "engine/RunProgress.h"
#include "engine/status/StatusOptions.h"

#include <QObject>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tx {

class TStatusWindow;

class TStatusRun : public QObject {
    Q_OBJECT

public:
    explicit TStatusRun(std::vector<std::string> args, QObject* parent = nullptr);
    // A run still going is stopped and waited for.
    ~TStatusRun() override;

    void Start();
    // The window, or null while there is none.
    TStatusWindow* Window() const { return FWindow.get(); }
    const TRunProgress& Progress() const { return FProgress; }
    bool Running() const { return FThread.joinable(); }
    // Waits for the engine to end, without the window's event loop; its exit code.
    int WaitForEnd();

signals:
    void Done(int exitCode);

private:
    void MakeWindow();
    void RunEnded(int exitCode);

    std::vector<std::string> FArgs;
    TStatusOptions FOptions;
    std::string FJobName;
    TRunProgress FProgress;
    std::thread FThread;
    std::unique_ptr<TStatusWindow> FWindow;
    int FExitCode = 0;
    bool FStoppedByWindow = false;
};

// The program tresorix with windows: the status window when a person can see it, else
// the engine alone.
int RunEngineWithWindow(int argc, char** argv);

} // namespace tx
