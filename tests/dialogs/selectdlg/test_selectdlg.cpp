/*
 * Tests the choice dialog, which lays out one button per caption plus a cancel button and may add
 * an option check box. ExecuteChoiceDialog returns the pressed caption's index, or -1 for cancel
 * or Escape. It adds 256 when the box is ticked. Its pre-selection picks the focused button and,
 * through bit 8, whether the box starts ticked. Each test queues an action that reads or presses
 * the controls once the dialog opens.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/SelectDlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace tx {
namespace {

const std::vector<DlgText> kFive = {"One", "Two", "Three", "Four", "Five"};

// Five captions with an option box, run modally; 'answer' must close the dialog or the call does
// not return.
int RunFive(int preSelection, std::function<void(QDialog&)> answer) {
    QueueDialogAction(std::move(answer));
    return ExecuteChoiceDialog(nullptr, "Restore mail data", "Restore now?", mtConfirmation, fsBold,
                               kFive, "Clear mail profile completely prior to restoring", 0,
                               preSelection);
}

QPushButton* Button(QDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(name);
}

} // namespace

class TestSelectDlg : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    void fiveCaptionsMakeTwoRows() {
        // Geometries of the five caption buttons and then cancel.
        QList<QRect> r;
        QString cancelText;
        RunFive(-1, [&](QDialog& dialog) {
            for (const char* name :
                 {"btChoice0", "btChoice1", "btChoice2", "btChoice3", "btChoice4", "btCancel"}) {
                r << Button(dialog, name)->geometry();
            }
            cancelText = Button(dialog, "btCancel")->text();
            dialog.reject();
        });
        QCOMPARE(cancelText, QString("Cancel"));
        // Three buttons per row: captions 0 to 2 fill the first row from left to right.
        QCOMPARE(r[0].y(), r[2].y());
        QVERIFY(r[0].x() < r[1].x() && r[1].x() < r[2].x());
        QVERIFY(r[3].y() > r[0].y());
        QCOMPARE(r[3].y(), r[5].y());
        // The second row, two captions and the cancel button, lies under the first.
        QCOMPARE(r[3].x(), r[0].x());
        QCOMPARE(r[4].x(), r[1].x());
        QCOMPARE(r[5].x(), r[2].x());
    }

    void answers_data() {
        QTest::addColumn<int>("preSelection");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("expected");
        QTest::newRow("fifth") << -1 << false << "btChoice4" << 4;
        // A ticked box adds 256: 4 + 256 = 260.
        QTest::newRow("fifth, box ticked") << -1 << true << "btChoice4" << 260;
        QTest::newRow("first is 0") << -1 << false << "btChoice0" << 0;
        // Cancel ignores the ticked box and still gives -1.
        QTest::newRow("cancel, box ticked") << -1 << true << "btCancel" << -1;
        QTest::newRow("Escape, box ticked") << -1 << true << "Escape" << -1;
        QTest::newRow("Enter on pre-selected third, box pre-ticked")
            << 0x102 << false << "Enter" << 258;
        // 9 lies past the five captions, so focus falls to cancel and Enter gives -1.
        QTest::newRow("pre-selection beyond cancel focuses cancel") << 9 << false << "Enter" << -1;
        QTest::newRow("negative pre-selection focuses cancel") << -1 << false << "Enter" << -1;
    }
    void answers() {
        QFETCH(int, preSelection);
        QFETCH(bool, tick);
        QFETCH(QString, press);
        QFETCH(int, expected);
        const int result = RunFive(preSelection, [&](QDialog& dialog) {
            if (tick) {
                dialog.findChild<QCheckBox*>("cbOption")->setChecked(true);
            }
            // Keys go to whichever widget the pre-selection focused.
            if (press == "Escape" || press == "Enter") {
                QTest::keyClick(dialog.focusWidget(),
                                press == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
            } else {
                Button(dialog, qPrintable(press))->click();
            }
        });
        QCOMPARE(result, expected);
    }

    void noOptionHidesTheBoxAndNamesCancel() {
        bool boxVisible = true;
        QString cancelText;
        QueueDialogAction([&](QDialog& dialog) {
            // An empty option text hides the box, and the last argument replaces the cancel
            // caption.
            boxVisible = dialog.findChild<QCheckBox*>("cbOption")->isVisible();
            cancelText = Button(dialog, "btCancel")->text();
            Button(dialog, "btChoice0")->click();
        });
        // Bit 8 of the pre-selection cannot add 256 when there is no check box.
        QCOMPARE(ExecuteChoiceDialog(nullptr, "Thunderbird", "Please close Thunderbird", mtWarning,
                                     0, {"Continue"}, "", 0, 0x100, "Stop"),
                 0);
        QVERIFY(!boxVisible);
        QCOMPARE(cancelText, QString("Stop"));
    }
};

} // namespace tx

QTEST_MAIN(tx::TestSelectDlg)
#include "test_selectdlg.moc"
