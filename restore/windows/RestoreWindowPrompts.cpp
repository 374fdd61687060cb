#include "restore/windows/WindowPrompts.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/PwdDlg.h"
#include "restore/windows/DetailInfoDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>

namespace tx {

TWindowPrompts::TWindowPrompts(QWidget* window, QLabel* file, QLabel* counter,
                               QProgressBar* progress)
    : FWindow(window), FFile(file), FCounter(counter), FProgress(progress) {}

TPasswordAnswer TWindowPrompts::AskPassword(const std::string& caption, const std::string& prompt,
                                            bool withSkip, std::string& password) {
    const int result = InputPassword(FWindow, caption, prompt, withSkip, password);
    if (result == mrOk)
        return paOk;
    return result == mrYes ? paSkip : paCancel;
}

bool TWindowPrompts::AskYesNo(const std::string& text) {
    return ConfirmMessage(FWindow, text);
}

void TWindowPrompts::ShowError(const std::string& text) {
    ErrorMessage(FWindow, text);
}

void TWindowPrompts::ShowInformation(const std::string& text) {
    InfoMessage(FWindow, text);
}

void TWindowPrompts::ShowErrorDetails(const std::string& title, const std::string& text,
                                      const std::vector<std::string>& details) {
    TDetailInfoDialog dialog(FWindow);
    dialog.Execute({}, QStr(title), QStr(text), details, mtWarning);
}

void TWindowPrompts::ShowFile(const std::string& name) {
    FFile->setText(FFile->fontMetrics().elidedText(QStr(name), Qt::ElideMiddle, FFile->width()));
}

void TWindowPrompts::ShowCounter(const std::string& text) {
    FCounter->setText(QStr(text));
}

void TWindowPrompts::ShowStatus(const std::string& text) {
    FCounter->setText(QStr(text));
}

void TWindowPrompts::SetProgress(int percent) {
    // Called on the worker: only the newest value crosses, the window thread shows it.
    if (FPercent.exchange(percent) == percent)
        return;
    QMetaObject::invokeMethod(
        FProgress,
        [bar = FProgress, this] {
            if (bar)
                bar->setValue(std::max(0, FPercent.load()));
        },
        Qt::QueuedConnection);
}

void TWindowPrompts::ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace tx
