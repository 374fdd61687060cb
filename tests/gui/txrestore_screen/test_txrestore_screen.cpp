// The restore window and its log viewer on a screen of 1024x768 pixels, in English and
// German: the window in directory mode and in zip mode (with the counter of an archive's
// selected files) is no wider than the screen, and the viewer opens inside the screen,
// centred on the window where there is room.

#include "dialogs/ShowMemo.h"
#include "foundation/InitProg.h"
#include "platform/Translation.h"
#include "restore/windows/RestoreMain.h"
#include "tests/common/TempHome.h"
#include "tests/gui/txrestore/RestoreWindowFixture.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace tx {

using test::StoredFolder;
namespace fs = std::filesystem;

class TestTxRestoreScreen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> FHome;

    // The program started in lang; its texts are read when the window is built.
    void Start(const QString& lang) {
        InitProgram({.ProgramName = "TxRestore", .SettingsPath = "Tresorix6/"});
        ClearCatalogs();
        if (lang != "en")
            QVERIFY(LoadCatalogs(TX_BIN_DIR "/../share/locale", lang.toStdString(),
                                 {"TxRestore", "Dialogs", "Units"}) > 0);
    }

    // The screen area left for windows, which is smaller than the full 1024x768 when the desktop
    // reserves room for panels.
    static QRect Available(const QWidget& window) { return window.screen()->availableGeometry(); }

private slots:
    void init() { FHome = std::make_unique<test::TempHome>(); }
    void cleanup() {
        // The viewer that ShowTextDialog returns is deleted together with the catalogs and the
        // home, so no later row finds the viewer or the texts of this one.
        delete ShowTextDialog();
        ClearCatalogs();
        FHome.reset();
    }

    // Four rows: each language in directory mode and in zip mode.
    void windowFitsTheScreen_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("zip");
        for (const char* lang : {"en", "de"}) {
            QTest::addRow("%s directory mode", lang) << lang << false;
            QTest::addRow("%s zip mode", lang) << lang << true;
        }
    }
    void windowFitsTheScreen() {
        QFETCH(QString, lang);
        QFETCH(bool, zip);
        const std::string src = FHome->Below("src");
        const std::string bk = FHome->Below("bk");
        test::WriteSampleTree(src);
        // The job's format decides the layout. A zip backup opens the window on backup.zip, which
        // is zip mode, and a gzip backup opens the folder of a.txt in directory mode.
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), src, bk, zip ? "zip" : "gzip"), 0);
        const std::string stored = StoredFolder(bk, zip ? "backup" : "a.txt");
        Start(lang);
        TMainForm form(zip ? std::vector<std::string>{stored + "/backup.zip"}
                           : std::vector<std::string>{"/dir", "/path:" + stored});
        form.show();
        // The mode is checked first, so a window in the wrong mode cannot pass the size check.
        QCOMPARE(form.ZipMode(), zip);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The smallest size the layout allows in this language must fit the available area,
        // because German labels are mostly longer.
        const QSize smallest = form.minimumSizeHint();
        QVERIFY2(
            smallest.width() <= Available(form).width() &&
                smallest.height() <= Available(form).height(),
            qPrintable(
                QString("the window needs %1x%2").arg(smallest.width()).arg(smallest.height())));
    }

    // A 1000x740 window at 0,0 leaves room for a viewer centred on it. At 400,60 the window runs
    // past the right edge, so a centred viewer would leave the screen and must be moved.
    void logViewerOpensInsideTheScreen_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QPoint>("windowAt");
        QTest::addColumn<bool>("centred");
        for (const char* lang : {"en", "de"}) {
            QTest::addRow("%s, window at the left", lang) << lang << QPoint(0, 0) << true;
            QTest::addRow("%s, window partly beyond the right edge", lang)
                << lang << QPoint(400, 60) << false;
        }
    }
    void logViewerOpensInsideTheScreen() {
        QFETCH(QString, lang);
        QFETCH(QPoint, windowAt);
        QFETCH(bool, centred);
        Start(lang);
        TMainForm form({});
        form.move(windowAt);
        form.resize(1000, 740);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The log is written only after the window exists, because its path comes from the window,
        // and the viewer then has text to show.
        test::WriteFile(form.LogFile(), "TxRestore\n  ==> Start\n0 of 0 files restored\n",
                        1700000000);
        form.findChild<QPushButton*>("btLog")->click();
        TShowTextDialog* viewer = ShowTextDialog();
        QVERIFY(viewer && viewer->isVisible());
        QTest::qWait(50); // posted layout requests are handled: the viewer has its size
        const QRect placed = viewer->frameGeometry();
        QVERIFY2(Available(form).contains(placed), qPrintable(QString("viewer at %1,%2 %3x%4")
                                                                  .arg(placed.x())
                                                                  .arg(placed.y())
                                                                  .arg(placed.width())
                                                                  .arg(placed.height())));
        // A gap of at most 2 pixels between the centres counts as centred, which allows for
        // halving odd sizes. Inside the screen and off-centre is what the row at 400,60 expects.
        const QPoint offCentre = placed.center() - form.frameGeometry().center();
        QCOMPARE(offCentre.manhattanLength() <= 2, centred);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestTxRestoreScreen)
#include "test_txrestore_screen.moc"
