#pragma once
// Scripted answers for the dialogs of Mailvor's main window, with a record of what each
// dialog showed.

#include "dialogs/DialogHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <string>

namespace tx::test {

struct TSeenDialog {
    QString Name;
    QString Text;      // a message's text or a choice's question
    QStringList Items; // a profile choice's list
    QString Selected;  // its selected item
};

inline void RecordDialog(TSeenDialog& seen, QDialog& dialog) {
    seen.Name = dialog.objectName();
    for (const char* label : {"stInfo", "stCaption"})
        if (auto* info = dialog.findChild<QLabel*>(label))
            seen.Text = info->text();
    if (auto* list = dialog.findChild<QListWidget*>("lbProfiles")) {
        for (int i = 0; i < list->count(); ++i)
            seen.Items << list->item(i)->text();
        seen.Selected = list->currentItem() ? list->currentItem()->text() : QString();
    }
}

// Records the next modal dialog and confirms it, choosing row `choose` of a profile list.
inline void AnswerNextDialog(TSeenDialog& seen, int choose = -1) {
    QueueDialogAction([&seen, choose](QDialog& dialog) {
        RecordDialog(seen, dialog);
        if (auto* list = dialog.findChild<QListWidget*>("lbProfiles"); list && choose >= 0)
            list->setCurrentRow(choose);
        dialog.accept();
    });
}

// Records the next modal dialog and clicks its button named (objectName) `button`.
inline void ClickInNextDialog(TSeenDialog& seen, const QString& button) {
    QueueDialogAction([&seen, button](QDialog& dialog) {
        RecordDialog(seen, dialog);
        if (QAbstractButton* found = FindDialogButton(dialog, button))
            found->click();
        else
            dialog.reject();
    });
}

// Chooses `folder` in the next folder dialog; an empty folder cancels it.
inline void AnswerFolderDialog(const std::string& folder) {
    QueueDialogAction([folder](QDialog& dialog) {
        auto* path = dialog.findChild<QComboBox*>("cbxSelectedDir");
        if (dialog.objectName() != "TShellDirDialog" || !path || folder.empty()) {
            dialog.reject();
            return;
        }
        path->setEditText(QString::fromStdString(folder));
        dialog.accept();
    });
}

// Closes a modal dialog that stays unanswered for three seconds and keeps its text, so
// that a test that did not expect it fails instead of waiting for ever.
class TStrayDialogGuard : public QObject {
public:
    TStrayDialogGuard() { startTimer(500); }
    QStringList Closed; // the texts of the dialogs closed

protected:
    void timerEvent(QTimerEvent*) override {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != FDialog) {
            FDialog = dialog;
            FTicks = 0;
        } else if (dialog && ++FTicks == 6) {
            TSeenDialog seen;
            RecordDialog(seen, *dialog);
            Closed << seen.Name + ": " + seen.Text;
            dialog->reject();
        }
    }

private:
    QPointer<QDialog> FDialog;
    int FTicks = 0;
};

inline QString FieldText(const QWidget& form, const char* name) {
    return form.findChild<QLineEdit*>(name)->text();
}

} // namespace tx::test
