#pragma once
// The symbols of the message and choice dialogs (ilIcons: warning, error, information,
// question), taken from the widget style.

#include <QPixmap>

class QWidget;

namespace tx {

enum class DlgIcon { None, Warning, Error, Information, Question };

// The symbol at `size` pixels; a null pixmap for DlgIcon::None.
QPixmap DlgIconPixmap(const QWidget* widget, DlgIcon icon, int size);

} // namespace tx
