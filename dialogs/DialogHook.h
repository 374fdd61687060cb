#pragma once
// Answers modal dialogs without a person, for tests and scripted runs. Each queued action
// runs on the next modal QDialog that appears (any dialog run with exec(), the suite's own
// and the programs' alike), once the dialog's event loop is running. With nothing queued,
// dialogs wait for the user as usual.

#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;

namespace tx {

using DialogAction = std::function<void(QDialog&)>;

void QueueDialogAction(DialogAction action);

// Queues a click on the button whose objectName, or caption with its '&', is nameOrText.
void QueueDialogClick(const QString& nameOrText);

// Drops the actions not yet used; returns how many there were.
int ClearDialogActions();

// The visible button of the dialog named (objectName) or captioned nameOrText; null if none.
QAbstractButton* FindDialogButton(QDialog& dialog, const QString& nameOrText);

} // namespace tx
