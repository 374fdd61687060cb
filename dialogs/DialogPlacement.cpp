/*
 * Chooses the screen and top-left point of a dialog before it is shown. PlaceDialog picks the
 * screen nearest a given point, else the main window's, else one chosen by TDefMonitor. When the
 * point has a negative coordinate it centres on the main window or a screen area instead. The
 * result is then pulled inside that screen's available geometry, with margins scaled by its dpi.
 */
#include "dialogs/DialogPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <limits>

namespace tx {

namespace {

double DistanceSquared(QPoint p, const QRect& r) {
    // Distance from p to the nearest point of r, zero inside. Example: p (2000,100) and r 0,0
    // 1920x1080 give dx 2000-1919 = 81 and dy 0, so 6561.
    const double dx = p.x() < r.left() ? r.left() - p.x() : std::max(0, p.x() - r.right());
    const double dy = p.y() < r.top() ? r.top() - p.y() : std::max(0, p.y() - r.bottom());
    return dx * dx + dy * dy;
}

QScreen* NearestScreen(QPoint pos) {
    // Stays primary when no screen is listed; on equal distances the earlier screen in the list
    // wins.
    QScreen* best = QGuiApplication::primaryScreen();
    double bestDistance = std::numeric_limits<double>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const double d = DistanceSquared(pos, screen->geometry());
        if (d < bestDistance) {
            bestDistance = d;
            best = screen;
        }
    }
    return best;
}

QScreen* MonitorScreen(TDefMonitor monitor, QWidget* parent) {
    QWidget* window = nullptr;
    // dmDesktop and dmPrimary leave window null and fall to the primary screen.
    if (monitor == dmMainForm) {
        window = MainWindowFor(parent);
    } else if (monitor == dmActiveForm) {
        window =
            QApplication::activeWindow() ? QApplication::activeWindow() : MainWindowFor(parent);
    }
    if (window && window->screen()) {
        return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

QRect CentringArea(QWidget* dialog, QScreen* screen, TDefMonitor monitor) {
    QWidget* main = MainWindowFor(dialog->parentWidget());
    if (main && main != dialog && main->isVisible()) {
        return main->frameGeometry();
    }
    // Only reached with no visible main window: dmDesktop then centres on the virtual desktop
    // spanning all screens.
    if (monitor == dmDesktop && screen) {
        return screen->availableVirtualGeometry();
    }
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

double ScreenScale(const QScreen* screen) {
    // Example: 144 logical dpi gives 1.5, so Scaled(20, 1.5) is 30.
    return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

int Scaled(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels * scale));
}

QWidget* MainWindowFor(QWidget* parent) {
    if (parent) {
        return parent->window();
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !top->isModal() && top->windowType() == Qt::Window) {
            return top;
        }
    }
    return nullptr;
}

QScreen* DialogScreen(QPoint pos, QWidget* parent, TDefMonitor monitor) {
    if (pos.x() >= 0 && pos.y() >= 0) {
        return NearestScreen(pos);
    }
    QWidget* main = MainWindowFor(parent);
    if (main && main->isVisible() && main->screen()) {
        return main->screen();
    }
    return MonitorScreen(monitor, parent);
}

QPoint KeepInWorkArea(QPoint pos, QSize size, const QRect& workArea, double scale) {
    int x = pos.x();
    int y = pos.y();
    // The right edge is checked first and the left second, so a dialog wider than the area ends at
    // the left margin. Example: area 0,0 1920x1040, size 400x300, pos (1700,900), scale 1 give x
    // 1920-400-20 = 1500 and y 1040-300-30 = 710.
    if (x + size.width() > workArea.x() + workArea.width()) {
        x = workArea.x() + workArea.width() - size.width() - Scaled(20, scale);
    }
    if (x < workArea.x()) {
        x = workArea.x() + Scaled(20, scale);
    }
    if (y + size.height() > workArea.y() + workArea.height()) {
        y = workArea.y() + workArea.height() - size.height() - Scaled(30, scale);
    }
    if (y < workArea.y()) {
        y = workArea.y() + Scaled(20, scale);
    }
    return {x, y};
}

void PlaceDialog(QWidget* dialog, QPoint pos, TDefMonitor monitor) {
    QScreen* screen = DialogScreen(pos, dialog->parentWidget(), monitor);
    dialog->winId(); // creates the native window, so that its frame counts where known
    const QSize size = dialog->frameGeometry().size();
    const QRect work = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    QPoint topLeft = pos;
    if (pos.x() < 0 || pos.y() < 0) {
        const QRect area = CentringArea(dialog, screen, monitor);
        // Half the frame size is subtracted so that the dialog's centre, not its corner, lands on
        // the area's centre.
        topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    dialog->move(KeepInWorkArea(topLeft, size, work, ScreenScale(screen)));
}

} // namespace tx
