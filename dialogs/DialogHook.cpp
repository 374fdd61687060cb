/*
 * Scripts modal dialogs: callers queue actions in a process-wide FIFO, and an application-wide
 * event filter hands the front action to each modal top-level QDialog as it is shown. The action
 * runs from a zero-delay timer, so it reaches the dialog once exec() has its event loop running,
 * and is skipped if the dialog is gone by then.
 */
#include "dialogs/DialogHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace tx {

namespace {

std::deque<DialogAction>& Queue() {
    static std::deque<DialogAction> queue;
    return queue;
}

// Watches the application for modal dialogs appearing and hands each the next action.
class DialogWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show events of other widgets and of non-modal dialogs leave the queue untouched;
        // returning false lets every event reach its target as usual.
        if (event->type() != QEvent::Show || Queue().empty()) {
            return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->isModal()) {
            return false;
        }
        DialogAction action = std::move(Queue().front());
        Queue().pop_front();
        QPointer<QDialog> guard(dialog);
        // With the dialog as the timer's context the call is dropped if the dialog is destroyed
        // first; the guard checks again when it fires.
        QTimer::singleShot(0, dialog, [guard, action = std::move(action)] {
            if (guard) {
                action(*guard);
            }
        });
        return false;
    }
};

void EnsureWatcher() {
    static QPointer<DialogWatcher> watcher;
    // The QPointer turns null when the watcher dies with its application, so a later QApplication
    // gets a new one; with no application yet, actions are queued but nothing watches.
    if (!watcher && qApp) {
        watcher = new DialogWatcher;
        watcher->setParent(qApp);
        qApp->installEventFilter(watcher);
    }
}

} // namespace

void QueueDialogAction(DialogAction action) {
    EnsureWatcher();
    Queue().push_back(std::move(action));
}

void QueueDialogClick(const QString& nameOrText) {
    QueueDialogAction([nameOrText](QDialog& dialog) {
        if (QAbstractButton* button = FindDialogButton(dialog, nameOrText)) {
            button->click();
        } else {
            qWarning("No button \"%s\" in the dialog", qPrintable(nameOrText));
            // Rejecting keeps a scripted run from waiting on a dialog nobody will answer.
            dialog.reject();
        }
    });
}

int ClearDialogActions() {
    const int left = static_cast<int>(Queue().size());
    Queue().clear();
    return left;
}

QAbstractButton* FindDialogButton(QDialog& dialog, const QString& nameOrText) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible() &&
            (button->objectName() == nameOrText || button->text() == nameOrText)) {
            return button;
        }
    }
    return nullptr;
}

} // namespace tx
