/*
 * Tests the message dialogs' titles, buttons, results, closing by themselves, and placement on
 * screen. Each test queues an action with WatchNextDialog, which records what the dialog shows
 * into Seen and then runs the test's own step while the dialog is open. A 5 s single-shot closes
 * any dialog left open with kStuck, so a dialog that will not close makes the test fail instead of
 * hang. initTestCase shrinks every timed close by the factor 0.01, so 3 s becomes 30 ms.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ShowMessageDlg.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace tx {
namespace {

// A result no button gives: the dialog was still open when the test gave up on it.
constexpr int kStuck = -99;

// Coarse timers may fire up to 5 % early.
constexpr double kEarly = 0.94;

// Filled inside the dialog action and read after the blocking call has returned.
struct Seen {
    QString title;
    // Stays -1 if no dialog was seen.
    int timerInterval = -1;
    bool timerActive = false;
    QRect frame;
    QString defaultButton;
};

// Records what the next dialog shows, then runs `then` on it (nothing: let it be).
void WatchNextDialog(Seen& seen, std::function<void(QDialog&)> then = {}) {
    QueueDialogAction([&seen, then](QDialog& dialog) {
        seen.title = dialog.windowTitle();
        // Every watched dialog is expected to own a QTimer named "Timer", because it is used
        // without a null check.
        auto* timer = dialog.findChild<QTimer*>("Timer");
        seen.timerInterval = timer->interval();
        seen.timerActive = timer->isActive();
        seen.frame = dialog.frameGeometry();
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            // Only a visible default button counts; the text stays empty when there is none.
            if (button->isVisible() && button->isDefault()) {
                seen.defaultButton = button->text();
            }
        }
        // The timer is a child of the dialog, so it dies with a dialog that closed in time.
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(kStuck); });
        if (then) {
            then(dialog);
        }
    });
}

void KeyTo(QDialog& dialog, Qt::Key key) {
    // Keys go to the focused widget, as a user's would, and to the dialog itself when nothing has
    // focus.
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key);
}

} // namespace

class TestMsgDialogs : public QObject {
    Q_OBJECT

private slots:
    // The scale 0.01 turns 3 s into 30 ms and 8 s into 80 ms.
    void initTestCase() { TShowMsgDialog::SetTimeScale(0.01); }
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    // With empty text, no dialog opens and the call returns 0.
    void emptyTextShowsNothing() { QCOMPARE(ErrorMessage(nullptr, ""), 0); }

    void errorWithoutDelayStays() {
        Seen seen;
        bool openLater = false;
        WatchNextDialog(seen, [&openLater](QDialog& dialog) {
            // 3 s would be 30 ms at this time scale: wait well beyond it.
            QTimer::singleShot(200, &dialog, [&] {
                openLater = dialog.isVisible();
                // Clicking Close after 200 ms proves that the dialog had not closed by itself.
                FindDialogButton(dialog, "&Close")->click();
            });
        });
        QCOMPARE(ErrorMessage(nullptr, "Cannot read the job file", 0), int(mrCancel));
        QCOMPARE(seen.title, QString("Error"));
        QVERIFY(!seen.timerActive);
        QVERIFY(openLater);
    }

    void errorWithDelayClosesItself() {
        Seen seen;
        WatchNextDialog(seen);
        QElapsedTimer clock;
        clock.start();
        // With a delay of 3 s, the interval is 30 ms, and the call must not return before 0.94 ×
        // 30 ≈ 28 ms.
        QCOMPARE(ErrorMessage(nullptr, "Cannot read the job file", 3), int(mrCancel));
        QVERIFY(clock.elapsed() >= kEarly * 30);
        // With a delay, the error is shown under the title "Information", not "Error".
        QCOMPARE(seen.title, QString("Information"));
        QCOMPARE(seen.timerInterval, 30);
        QVERIFY(seen.timerActive);
    }

    void customNoticeCloses_data() {
        QTest::addColumn<double>("timeScale");
        QTest::addColumn<bool>("pressKey");
        QTest::addColumn<int>("interval");
        // At full scale, the 8 s timer cannot have run out, so the key press is what closes the
        // notice.
        QTest::newRow("at a key, long before 8 s") << 1.0 << true << 8000;
        QTest::newRow("by itself after 8 s (scaled)") << 0.01 << false << 80;
    }
    void customNoticeCloses() {
        QFETCH(double, timeScale);
        QFETCH(bool, pressKey);
        QFETCH(int, interval);
        TShowMsgDialog::SetTimeScale(timeScale);
        const QString fifty(50, QChar('n'));
        Seen seen;
        WatchNextDialog(seen, [pressKey](QDialog& dialog) {
            if (pressKey) {
                KeyTo(dialog, Qt::Key_A);
            }
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ShowHintText(nullptr, fifty), int(mrCancel));
        // The scale is restored before any check, so a failing comparison cannot leave the full
        // scale for later tests.
        TShowMsgDialog::SetTimeScale(0.01);
        QCOMPARE(seen.timerInterval, interval);
        // With a key press there is no lower bound; otherwise, at least 0.94 × 80 = 75.2 ms must
        // pass.
        QVERIFY(clock.elapsed() >= (pressKey ? 0 : kEarly * interval));
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(seen.title, QString("Information"));
    }

    void confirmMessageAnswers_data() {
        QTest::addColumn<QString>("button");
        // A key of 0 means the named button is clicked instead.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("expected");
        QTest::newRow("&Yes") << "&Yes" << 0 << true;
        QTest::newRow("&No") << "&No" << 0 << false;
        QTest::newRow("Escape") << "" << int(Qt::Key_Escape) << false;
        // F11 does not answer the question, so it ends up as false.
        QTest::newRow("F11") << "" << int(Qt::Key_F11) << false;
        QTest::newRow("Enter on the default") << "" << int(Qt::Key_Return) << true;
    }
    void confirmMessageAnswers() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(bool, expected);
        Seen seen;
        WatchNextDialog(seen, [&](QDialog& dialog) {
            if (key) {
                KeyTo(dialog, Qt::Key(key));
            } else {
                FindDialogButton(dialog, button)->click();
            }
        });
        QCOMPARE(ConfirmMessage(nullptr, "Delete the selected task?"), expected);
        QCOMPARE(seen.title, QString("Confirm"));
    }

    void yesNoCancelDefault_data() {
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QString>("expectedDefault");
        QTest::addColumn<int>("enterResult");
        QTest::newRow("yes") << int(mbYes) << "&Yes" << int(mrYes);
        QTest::newRow("no") << int(mbNo) << "&No" << int(mrNo);
        // OK is not among the buttons, so nothing is the default, Return closes nothing, and the
        // action itself ends the dialog with kStuck.
        QTest::newRow("ok has no effect") << int(mbOK) << "" << kStuck;
    }
    void yesNoCancelDefault() {
        QFETCH(int, defaultButton);
        QFETCH(QString, expectedDefault);
        QFETCH(int, enterResult);
        Seen seen;
        WatchNextDialog(seen, [](QDialog& dialog) {
            KeyTo(dialog, Qt::Key_Return);
            // Return may already have closed the dialog; only a dialog still open is ended here.
            if (dialog.isVisible()) {
                dialog.done(kStuck);
            }
        });
        QCOMPARE(ConfirmYesNoCancelAt(nullptr, DefaultPos, "Save the changes?",
                                      TMsgDlgBtn(defaultButton)),
                 enterResult);
        QCOMPARE(seen.defaultButton, expectedDefault);
    }

    void yesNoCancelEscapeCancels() {
        Seen seen;
        WatchNextDialog(seen, [](QDialog& dialog) { KeyTo(dialog, Qt::Key_Escape); });
        QCOMPARE(ConfirmYesNoCancelAt(nullptr, DefaultPos, "Save the changes?", mbNo),
                 int(mrCancel));
    }

    void confirmErrorAnswersYesWithOk() {
        Seen seen;
        WatchNextDialog(seen, [](QDialog& dialog) { FindDialogButton(dialog, "&Yes")->click(); });
        // Yes in a confirm-error dialog gives mrOk, not mrYes.
        QCOMPARE(ExecuteMsgDialog(nullptr, DefaultPos, "Overwrite?", 0, mdtConfirmError),
                 int(mrOk));
        QCOMPARE(seen.title, QString("Error"));
    }

    void buttonsPerType_data() {
        QTest::addColumn<int>("dlgType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("results");
        QTest::newRow("information") << int(mdtInformation) << "Information"
                                     << QStringList{"&Close"} << QList<int>{mrCancel};
        QTest::newRow("warning") << int(mdtWarning) << "Warning" << QStringList{"&Close"}
                                 << QList<int>{mrCancel};
        QTest::newRow("error") << int(mdtError) << "Error" << QStringList{"&Close"}
                               << QList<int>{mrCancel};
        QTest::newRow("confirm") << int(mdtConfirm) << "Confirm" << QStringList{"&Yes", "&No"}
                                 << QList<int>{mrYes, mrNo};
        QTest::newRow("confirm error: yes is ok")
            << int(mdtConfirmError) << "Error" << QStringList{"&Yes", "Cancel"}
            << QList<int>{mrOk, mrCancel};
        QTest::newRow("confirm retry")
            << int(mdtConfirmRetry) << "Error" << QStringList{"&Retry", "Cancel"}
            << QList<int>{mrRetry, mrCancel};
        QTest::newRow("confirm cancel")
            << int(mdtConfirmCancel) << "Confirm" << QStringList{"&Yes", "Cancel"}
            << QList<int>{mrYes, mrCancel};
        QTest::newRow("yes no cancel")
            << int(mdtConfirmYesNo) << "Confirm" << QStringList{"&Yes", "&No", "Cancel"}
            << QList<int>{mrYes, mrNo, mrCancel};
    }
    void buttonsPerType() {
        QFETCH(int, dlgType);
        QFETCH(QString, title);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, results);
        // One dialog per caption, each answered with the i-th button, so every button's result is
        // checked.
        for (qsizetype i = 0; i < captions.size(); ++i) {
            QStringList shown;
            bool inside = true;
            Seen seen;
            WatchNextDialog(seen, [&, i](QDialog& dialog) {
                QList<QPushButton*> buttons;
                for (auto* b : dialog.findChildren<QPushButton*>()) {
                    if (b->isVisible()) {
                        buttons << b;
                        // Each visible button must lie fully inside the dialog.
                        inside = inside && dialog.rect().contains(b->geometry());
                    }
                }
                // Sorting by x gives the left-to-right order, which is compared with the captions.
                std::sort(buttons.begin(), buttons.end(),
                          [](auto* a, auto* b) { return a->x() < b->x(); });
                for (auto* b : buttons) {
                    shown << b->text();
                }
                inside = inside && buttons.last()->objectName() == "btClose";
                FindDialogButton(dialog, captions[i])->click();
            });
            // A two-line text joined by "\r\n".
            const QString text = "Line one of the question\r\nand a second, longer line of it";
            QCOMPARE(ExecuteMsgDialog(nullptr, DefaultPos, text, 0, TMsgDialogType(dlgType)),
                     results[i]);
            QCOMPARE(shown, captions);
            QCOMPARE(seen.title, title);
            QVERIFY2(inside, "buttons inside the dialog, btClose rightmost");
        }
    }

    void keepInWorkArea_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("expected");
        // Work area (100, 50) to (900, 650); the window is 200 x 100.
        QTest::newRow("inside stays") << QPoint(300, 200) << 1.0 << QPoint(300, 200);
        // The right edge is 900 with a 20 px margin, so x = 900 − 20 − 200 = 680.
        QTest::newRow("past the right edge") << QPoint(890, 200) << 1.0 << QPoint(680, 200);
        // At scale 1.5, the margin is 30, so x = 900 − 30 − 200 = 670.
        QTest::newRow("past the right edge, 144 dpi")
            << QPoint(890, 200) << 1.5 << QPoint(670, 200);
        // The left edge is 100, plus the margin of 20, giving 120.
        QTest::newRow("left of the work area") << QPoint(40, 200) << 1.0 << QPoint(120, 200);
        QTest::newRow("past the bottom") << QPoint(300, 600) << 1.0 << QPoint(300, 520);
        // At scale 2.0, the margin is 40, so y = 50 + 40 = 90.
        QTest::newRow("above the work area") << QPoint(300, 10) << 2.0 << QPoint(300, 90);
    }
    void keepInWorkArea() {
        QFETCH(QPoint, pos);
        QFETCH(double, scale);
        QFETCH(QPoint, expected);
        QCOMPARE(KeepInWorkArea(pos, QSize(200, 100), QRect(100, 50, 800, 600), scale), expected);
    }

    void placement() {
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        // The margin is 20 px at 96 dpi, scaled to the screen's logical dpi.
        const int margin =
            qRound(20 * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0);
        Seen atEdge;
        WatchNextDialog(atEdge, [](QDialog& dialog) { dialog.reject(); });
        const QPoint nearRight(work.x() + work.width() - 10, work.y() + 100);
        InfoMessageAt(nullptr, nearRight, "Backup finished");
        // A point near the right edge is moved left until the frame ends one margin inside the
        // work area; y is left as given.
        QCOMPARE(atEdge.frame.x() + atEdge.frame.width(), work.x() + work.width() - margin);
        QCOMPARE(atEdge.frame.y(), nearRight.y());

        QMainWindow main;
        main.setGeometry(work.x() + 50, work.y() + 40, 400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        Seen centred;
        WatchNextDialog(centred, [](QDialog& dialog) { dialog.reject(); });
        InfoMessage(&main, "Backup finished");
        // A dialog with a parent is centred on it, within 2 px for rounding.
        QVERIFY((centred.frame.center() - main.frameGeometry().center()).manhattanLength() <= 2);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestMsgDialogs)
#include "test_msgdialogs.moc"
