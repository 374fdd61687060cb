/*
 * Switches the whole application between the look the desktop gave it and a dark Fusion look, and
 * tells whether the desktop wants dark colours. The desktop's style name and palette are captured
 * once, on the first call that needs them, and put back when returning to light. gDarkActive
 * records which look is set, so a call asking for the current look does nothing. LightLook must be
 * reached before the first switch to dark, or the remembered look would already be the dark one.
 */
#include "dialogs/AppStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>

namespace tx {

namespace {

// Starts false, so a first ApplyAppStyle(false) changes nothing and the desktop look stays as
// given.
bool gDarkActive = false;

// The look the desktop gave the application, remembered before the first switch.
struct TLightLook {
    QString StyleName = QApplication::style()->name();
    QPalette Palette = QApplication::palette();
};

// Function-local static: the members are read from QApplication on the first call only, so later
// style changes do not alter what is remembered.
const TLightLook& LightLook() {
    static const TLightLook look;
    return look;
}

QPalette DarkPalette() {
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(230, 230, 230);
    const QColor disabled(128, 128, 128);
    const QColor highlight(42, 130, 218);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, highlight);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(125));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    // Greys the text roles of disabled widgets; the active and inactive groups keep the colours
    // set above.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
    return p;
}

} // namespace

bool UseDarkStyle(bool darkSwitch, bool darkMode, bool desktopDark) {
    return darkSwitch || (darkMode && desktopDark);
}

bool DesktopPrefersDark() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
    // Without an explicit hint, the desktop's own palette tells: light text on dark
    // windows is a dark desktop.
    const QPalette& palette = LightLook().Palette;
    // Example: a window lightness of 40 against text of 220 reads as dark; equal lightness reads
    // as light.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void ApplyAppStyle(bool dark) {
    if (dark == gDarkActive)
        return;
    // Reached before setStyle, so a first call captures the desktop look and not Fusion.
    const TLightLook& light = LightLook();
    if (dark) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(DarkPalette());
    } else {
        QApplication::setStyle(QStyleFactory::create(light.StyleName));
        QApplication::setPalette(light.Palette);
    }
    gDarkActive = dark;
}

bool DarkStyleActive() {
    return gDarkActive;
}

} // namespace tx
