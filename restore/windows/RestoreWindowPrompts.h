/*
 * Declares the window's implementation of the restore prompts. The window, the two labels and the
 * progress bar are passed in and held as pointers, with only the bar guarded against destruction.
 * The stop flag stored by SetStopped is what ScanStopped reports back to the running restore.
 */
#pragma once
// The restore runs' questions and status, answered by the window's dialogs and shown in
// its status area.

#include "restore/RestorePrompts.h"

#include <QPointer>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

namespace tx {

class TRestoreWindowPrompts : public RestorePrompts {
public:
    TRestoreWindowPrompts(QWidget* window, QLabel* file, QLabel* counter, QProgressBar* progress);

    TPasswordAnswer AskPassword(const std::string& caption, const std::string& prompt,
                                bool withSkip, std::string& password) override;
    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void ShowErrorDetails(const std::string& title, const std::string& text,
                          const std::vector<std::string>& details) override;
    void ShowFile(const std::string& name) override;
    void ShowCounter(const std::string& text) override;
    void ShowStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    // Reports the flag last stored by SetStopped; false until SetStopped is first called.
    bool ScanStopped() override { return FStopped; }
    void ProcessEvents() override;

    void SetStopped(bool stopped) { FStopped = stopped; }

private:
    QWidget* FWindow;
    QLabel* FFile;
    QLabel* FCounter;
    // A QPointer so that a queued progress call sees null, not a dangling pointer, if the bar is
    // destroyed before the call runs.
    QPointer<QProgressBar> FProgress;
    // The last percent sent; it starts at -1, so the first SetProgress call with any value from 0
    // up always posts an update.
    std::atomic<int> FPercent{-1};
    bool FStopped = false;
};

} // namespace tx
