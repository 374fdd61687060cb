#pragma once
// F11 in the suite's windows shows the focused control's hint as a short notice.

#include <QString>

class QWidget;

namespace tx {

// The hint of a control: an edit field's text hint (placeholder), else its tooltip, else
// the text of the label that names it, else for a radio button its group's title.
QString ControlHint(const QWidget* control);

// Shows the hint of the window's focused control as a notice that closes by itself;
// nothing when the control has no hint.
void ShowFocusedHint(QWidget* window);

// Makes F11 in the window show the focused control's hint.
void InstallHintKey(QWidget* window);

} // namespace tx
