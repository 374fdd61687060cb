/*
 * Maps a dialog icon kind to the matching standard message-box pixmap of the widget's style,
 * square at the given size.
 */
#include "dialogs/DialogIcons.h"

#include <QStyle>
#include <QWidget>

namespace tx {

QPixmap DlgIconPixmap(const QWidget* widget, DlgIcon icon, int size) {
    // Information keeps this default; None returns before the style is touched.
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    switch (icon) {
    case DlgIcon::None:
        return {};
    case DlgIcon::Warning:
        pixmap = QStyle::SP_MessageBoxWarning;
        break;
    case DlgIcon::Error:
        pixmap = QStyle::SP_MessageBoxCritical;
        break;
    case DlgIcon::Question:
        pixmap = QStyle::SP_MessageBoxQuestion;
        break;
    case DlgIcon::Information:
        break;
    }
    return widget->style()->standardIcon(pixmap).pixmap(size, size);
}

} // namespace tx
