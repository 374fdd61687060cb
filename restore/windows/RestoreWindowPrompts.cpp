/*
 * Implements the restore run's prompt interface on the main window. Questions and errors become
 * modal dialogs parented on the window, while file names and counters are written straight into
 * the status labels. Progress travels from the worker thread to the progress bar through a queued
 * call that carries only the newest value. ShowCounter and ShowStatus write to the same label, so
 * whichever runs last is what the user sees.
 */
#include "restore/windows/RestoreWindowPrompts.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/PwdDlg.h"
#include "restore/windows/DetailInfoDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>

namespace tx {

TRestoreWindowPrompts::TRestoreWindowPrompts(QWidget* window, QLabel* file, QLabel* counter,
                                             QProgressBar* progress)
    : FWindow(window), FFile(file), FCounter(counter), FProgress(progress) {}

TPasswordAnswer TRestoreWindowPrompts::AskPassword(const std::string& caption,
                                                   const std::string& prompt, bool withSkip,
                                                   std::string& password) {
    const int result = InputPassword(FWindow, caption, prompt, withSkip, password);
    // InputPassword's result is mapped here: mrOk means a password was entered, mrYes is read as
    // skip, and any other result (for example a closed dialog) counts as cancel.
    if (result == mrOk)
        return paOk;
    return result == mrYes ? paSkip : paCancel;
}

bool TRestoreWindowPrompts::AskYesNo(const std::string& text) {
    return ConfirmMessage(FWindow, text);
}

void TRestoreWindowPrompts::ShowError(const std::string& text) {
    ErrorMessage(FWindow, text);
}

void TRestoreWindowPrompts::ShowInformation(const std::string& text) {
    InfoMessage(FWindow, text);
}

void TRestoreWindowPrompts::ShowErrorDetails(const std::string& title, const std::string& text,
                                             const std::vector<std::string>& details) {
    TDetailInfoDialog dialog(FWindow);
    dialog.Execute({}, QStr(title), QStr(text), details, mtWarning);
}

void TRestoreWindowPrompts::ShowFile(const std::string& name) {
    // The name is shortened in the middle to the label's current pixel width, so both the start of
    // the path and the file name stay visible; a label resized later keeps the old elision until
    // the next call.
    FFile->setText(FFile->fontMetrics().elidedText(QStr(name), Qt::ElideMiddle, FFile->width()));
}

void TRestoreWindowPrompts::ShowCounter(const std::string& text) {
    FCounter->setText(QStr(text));
}

void TRestoreWindowPrompts::ShowStatus(const std::string& text) {
    // The status text shares the counter label, so it replaces the counter text and is replaced by
    // the next counter.
    FCounter->setText(QStr(text));
}

void TRestoreWindowPrompts::SetProgress(int percent) {
    // Called on the worker: only the newest value crosses, the window thread shows it.
    if (FPercent.exchange(percent) == percent)
        return;
    // The lambda runs on the bar's thread when the event loop gets to it and reads FPercent then,
    // so several queued calls may all show the same newest value; bar is a QPointer copy checked
    // again because the bar may be gone by then, and std::max turns negative values into 0.
    QMetaObject::invokeMethod(
        FProgress,
        [bar = FProgress, this] {
            if (bar)
                bar->setValue(std::max(0, FPercent.load()));
        },
        Qt::QueuedConnection);
}

void TRestoreWindowPrompts::ProcessEvents() {
    // Handles pending events for at most 50 ms, so the window can repaint and react to input while
    // a long step runs on the calling thread.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace tx
