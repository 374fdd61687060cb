/*
 * Short forms of the message dialog. Each wrapper fixes the dialog type, position, delay, default
 * button and monitor, and passes them to ExecuteMsgDialog. ExecuteMsgDialog creates a
 * TShowMsgDialog on the stack and returns its Execute result. The confirm forms turn that result
 * into a yes or no.
 */
#include "dialogs/MsgDialogs.h"

#include "dialogs/ShowMessageDlg.h"

#include <QApplication>

namespace tx {

int ExecuteMsgDialog(QWidget* parent, QPoint pos, const DlgText& text, int delay,
                     TMsgDialogType dlgType, TMsgDlgBtn defaultButton, TDefMonitor monitor) {
    // With no parent the active window is used, and that may also be null. The dialog lives on the
    // stack and is destroyed on return.
    TShowMsgDialog dialog(parent ? parent : QApplication::activeWindow());
    return dialog.Execute(pos, text.str(), delay, dlgType, defaultButton, monitor);
}

int ShowHintText(QWidget* parent, const DlgText& text, TMsgDialogType dlgType) {
    // Delay 0, default button mbYes and the active form's monitor; the type decides the look, a
    // self-closing notice by default.
    return ExecuteMsgDialog(parent, DefaultPos, text, 0, dlgType, mbYes, dmActiveForm);
}

int ErrorMessage(QWidget* parent, const DlgText& text, int delay) {
    return ExecuteMsgDialog(parent, DefaultPos, text, delay, mdtError);
}

int ErrorMessageAt(QWidget* parent, QPoint pos, const DlgText& text, TDefMonitor monitor) {
    return ExecuteMsgDialog(parent, pos, text, 0, mdtError, mbYes, monitor);
}

int InfoMessage(QWidget* parent, const DlgText& text, int delay) {
    return ExecuteMsgDialog(parent, DefaultPos, text, delay, mdtInformation);
}

int InfoMessageAt(QWidget* parent, QPoint pos, const DlgText& text, TDefMonitor monitor) {
    return ExecuteMsgDialog(parent, pos, text, 0, mdtInformation, mbYes, monitor);
}

bool ConfirmMessage(QWidget* parent, const DlgText& text) {
    // Only mrYes gives true; No, or closing the dialog any other way, gives false.
    return ExecuteMsgDialog(parent, DefaultPos, text, 0, mdtConfirm) == mrYes;
}

bool ConfirmMessageAt(QWidget* parent, QPoint pos, const DlgText& text, TMsgDlgBtn defaultButton,
                      TDefMonitor monitor) {
    return ExecuteMsgDialog(parent, pos, text, 0, mdtConfirm, defaultButton, monitor) == mrYes;
}

int ConfirmYesNoCancelAt(QWidget* parent, QPoint pos, const DlgText& text, TMsgDlgBtn defaultButton,
                         TDefMonitor monitor) {
    // The raw result is returned so the caller can tell No from Cancel.
    return ExecuteMsgDialog(parent, pos, text, 0, mdtConfirmYesNo, defaultButton, monitor);
}

} // namespace tx
