/*
 * Tests the choice between the dark and the light style and the switch of the whole application's
 * style and palette to dark and back. The second test depends on the desktop's palette being light
 * when it starts.
 */
#include "dialogs/AppStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QTest>

namespace tx {

class TestAppStyle : public QObject {
    Q_OBJECT

private slots:
    void choice() {
        // The switch wins; DarkMode alone follows the desktop.
        QVERIFY(UseDarkStyle(true, false, false));
        // With the first argument false, the second alone gives light; only the second and third
        // together give dark.
        QVERIFY(!UseDarkStyle(false, true, false));
        QVERIFY(UseDarkStyle(false, true, true));
        QVERIFY(!UseDarkStyle(false, false, true));
    }

    void switchesToDarkAndBack() {
        // The light style's name and window colour are recorded first, so that the switch back can
        // be checked against exactly these values.
        const QString lightStyle = QApplication::style()->name();
        const QColor lightWindow = QApplication::palette().color(QPalette::Window);
        QVERIFY(!DarkStyleActive());
        // The desktop's own palette here is light.
        QVERIFY(!DesktopPrefersDark());

        ApplyAppStyle(true);
        QVERIFY(DarkStyleActive());
        QCOMPARE(QApplication::style()->name(), QString("fusion"));
        // QColor lightness runs from 0 to 255, so below 80 is a dark window and above 200 is light
        // text on it.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 200);
        // Switching on while dark changes nothing, nor does the desktop's verdict change.
        QStyle* dark = QApplication::style();
        ApplyAppStyle(true);
        // Comparing pointers shows that no new style object was made.
        QCOMPARE(QApplication::style(), dark);
        QVERIFY(!DesktopPrefersDark());

        ApplyAppStyle(false);
        QVERIFY(!DarkStyleActive());
        QCOMPARE(QApplication::style()->name(), lightStyle);
        QCOMPARE(QApplication::palette().color(QPalette::Window), lightWindow);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestAppStyle)
#include "test_appstyle.moc"
