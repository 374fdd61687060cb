/*
 * Paints the clock as a white disk with a pie that starts at twelve o'clock and runs clockwise
 * through FAngle degrees. SetState turns seconds into that angle and repaints only on a change.
 */
#include "watchdog/windows/WaitClock.h"

#include <QPainter>

namespace tx {

TWaitClock::TWaitClock(QWidget* parent) : QWidget(parent) {
    setObjectName("cpWait");
    setFixedSize(22, 22);
}

void TWaitClock::SetState(int elapsed, int interval, bool pending) {
    // For example 450 of 1800 seconds gives 90 degrees; an interval of 0 or less gives 0.
    const int angle = interval > 0 ? std::clamp(elapsed * 360 / interval, 0, 360) : 0;
    if (angle == FAngle && pending == FPending)
        return;
    FAngle = angle;
    FPending = pending;
    update();
}

void TWaitClock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(face);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FPending ? QColor(220, 40, 40) : QColor(40, 170, 60));
    // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise.
    painter.drawPie(face, 90 * 16, -FAngle * 16);
}

} // namespace tx
