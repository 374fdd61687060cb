/*
 * Paints a gradient from red to yellow over the left half and from yellow to green over the right,
 * then covers the part beyond the quality percentage with the window colour and writes the
 * percentage in the middle. SetQuality clamps its value and schedules a repaint.
 */
#include "dialogs/QualityBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tx {

namespace {

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 128, 0);

// Linear step between two channel values, rounded; for example the green channel from red to
// yellow, 0 to 255, at step 50 of 100 gives 127.5, which rounds to 128.
int Blend(int from, int to, int step, int steps) {
    return static_cast<int>(std::lround(from + double(step) * (to - from) / steps));
}

QColor Blend(const QColor& from, const QColor& to, int step, int steps) {
    // Guards the division when the widget is so narrow that half is 0.
    if (steps <= 0) {
        return from;
    }
    return QColor(Blend(from.red(), to.red(), step, steps),
                  Blend(from.green(), to.green(), step, steps),
                  Blend(from.blue(), to.blue(), step, steps));
}

} // namespace

TQualityBar::TQualityBar(QWidget* parent) : QWidget(parent) {
    setObjectName("imgBar");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TQualityBar::SetQuality(int percent) {
    quality_ = std::clamp(percent, 0, 100);
    update();
}

QSize TQualityBar::sizeHint() const {
    return {160, fontMetrics().height() + 6};
}

void TQualityBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const int w = r.width();
    const int half = w / 2;
    for (int c = 0; c < w; ++c) {
        // Column half is pure yellow from the first blend; the second blend therefore starts at
        // step 1.
        painter.setPen(c <= half ? Blend(kRed, kYellow, c, half)
                                 : Blend(kYellow, kGreen, c - half, half));
        painter.drawLine(r.left() + c, r.top(), r.left() + c, r.bottom());
    }
    // Example: width 160 and quality 37 give 59.2, so 59 columns stay coloured.
    const int filled = static_cast<int>(std::lround(w * quality_ / 100.0));
    painter.fillRect(QRect(r.left() + filled, r.top(), w - filled, r.height()), palette().window());
    painter.setPen(Qt::black);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(palette().windowText().color());
    const QString text = QString("%1%").arg(quality_);
    const int textWidth = fontMetrics().horizontalAdvance(text);
    // The text is centred on the middle column, not on the filled part.
    painter.drawText(QRect(r.left() + half - textWidth / 2, r.top(), textWidth, r.height()),
                     Qt::AlignCenter, text);
}

} // namespace tx
