#pragma once
// Where the suite's dialogs open: at a screen point, kept inside the work area of the
// nearest monitor, or centred on the program's main window for a negative point.
// Margins and sizes are designed at 96 dpi and scaled to the monitor's resolution.

#include "dialogs/DialogTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace tx {

// The point that centres a dialog on the program's main window.
inline constexpr QPoint DefaultPos{-1, -1};

// The ratio of the screen's logical resolution to 96 dpi (1 without a screen).
double ScreenScale(const QScreen* screen);

// Pixels designed at 96 dpi, scaled.
int Scaled(int pixels, double scale);

// The window a dialog over `parent` centres on: the parent's window, else the active
// window, else the first visible top-level window; null when there is none.
QWidget* MainWindowFor(QWidget* parent);

// The screen a dialog opening at `pos` belongs to.
QScreen* DialogScreen(QPoint pos, QWidget* parent, TDefMonitor monitor);

// The top-left corner of a window of `size` placed at `pos` and held inside `workArea`:
// 20 pixels from the right or left edge, 30 from the bottom, 20 from the top (at 96 dpi).
QPoint KeepInWorkArea(QPoint pos, QSize size, const QRect& workArea, double scale);

// Moves the (not yet shown) dialog to its place for `pos`.
void PlaceDialog(QWidget* dialog, QPoint pos, TDefMonitor monitor);

} // namespace tx
