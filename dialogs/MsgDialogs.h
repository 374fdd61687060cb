#pragma once
// The short forms of the message dialog, for every window of the suite. Each creates a
// TShowMsgDialog over `parent` (null: over the active window), runs it modally, frees it
// and returns the answer. Texts are UTF-8 or QString; "\r\n" or "\n" break lines. The
// point DefaultPos centres the message on the program's main window; Delay (seconds)
// above 0 closes the message by itself (then it is captioned "Information").

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"

#include <QPoint>

class QWidget;

namespace tx {

// The full form; returns the modal result (0 for an empty text, which shows nothing).
int ExecuteMsgDialog(QWidget* parent, QPoint pos, const DlgText& text, int delay,
                     TMsgDialogType dlgType, TMsgDlgBtn defaultButton = mbYes,
                     TDefMonitor monitor = dmActiveForm);

// A control's hint: by default a notice without buttons that closes by itself.
int ShowHintText(QWidget* parent, const DlgText& text, TMsgDialogType dlgType = mdtCustom);

int ErrorMessage(QWidget* parent, const DlgText& text, int delay = 0);
int ErrorMessageAt(QWidget* parent, QPoint pos, const DlgText& text,
                   TDefMonitor monitor = dmActiveForm);

int InfoMessage(QWidget* parent, const DlgText& text, int delay = 0);
int InfoMessageAt(QWidget* parent, QPoint pos, const DlgText& text,
                  TDefMonitor monitor = dmActiveForm);

// Yes/no questions: true when the answer is yes.
bool ConfirmMessage(QWidget* parent, const DlgText& text);
bool ConfirmMessageAt(QWidget* parent, QPoint pos, const DlgText& text,
                      TMsgDlgBtn defaultButton = mbYes, TDefMonitor monitor = dmActiveForm);

// Yes/no/cancel: mrYes (6), mrNo (7) or mrCancel (2).
int ConfirmYesNoCancelAt(QWidget* parent, QPoint pos, const DlgText& text,
                         TMsgDlgBtn defaultButton = mbYes, TDefMonitor monitor = dmActiveForm);

} // namespace tx
