/*
 * Drives the password prompts modally through the dialog hook. Each test queues an action that
 * runs when the dialog opens, reads or fills its controls by object name and closes it. The test
 * then checks what InputPassword or InputNewPassword returned and wrote back to the caller's
 * string. InputPassword is checked for its answers, its empty start and its paste button.
 * InputNewPassword is checked for the rules enforced on OK, its quality bar, its show toggle and
 * its short form. cleanup requires the hook's queue to be empty, so an action left for a dialog
 * that never opened fails the test that queued it.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/NewPwdDlg.h"
#include "dialogs/PwdDlg.h"
#include "dialogs/QualityBar.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tx {
namespace {

// Finds a line edit by object name; findChild gives null when the dialog has none.
QLineEdit* Field(QDialog& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(name);
}

// Escape goes as a key press to the focused widget, so the dialog's own key handling decides the
// answer; any other name is clicked as a dialog button.
void Press(QDialog& dialog, const QString& what) {
    if (what == "Escape") {
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    } else {
        FindDialogButton(dialog, what)->click();
    }
}

} // namespace

class TestPasswordDialogs : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    void passwordAnswers_data() {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("pwd");
        // The cipher takes Windows-1252 bytes: u-umlaut is 0xFC.
        QTest::newRow("OK") << false << "OKBtn" << int(mrOk) << QByteArray("Schl\xFCssel");
        // The skip button is shown but Cancel is pressed: the result keeps its old value.
        QTest::newRow("Cancel") << true << "CancelBtn" << int(mrCancel) << QByteArray("old");
        QTest::newRow("Escape") << false << "Escape" << int(mrCancel) << QByteArray("old");
        // btnSkip only exists when skip is true; it answers mrYes and, like Cancel, leaves the
        // result untouched.
        QTest::newRow("Skip") << true << "btnSkip" << int(mrYes) << QByteArray("old");
    }
    void passwordAnswers() {
        QFETCH(bool, skip);
        QFETCH(QString, press);
        QFETCH(int, expected);
        QFETCH(QByteArray, pwd);
        // A non-empty marker, so the comparison with an empty string proves the action ran and
        // found the field empty, although the caller's string held "old".
        QString startText = "unset";
        // Starts opposite to the expected value, so the final comparison fails unless the action
        // ran.
        bool skipShown = !skip;
        QueueDialogAction([&](QDialog& dialog) {
            startText = Field(dialog, "edtPwd")->text();
            skipShown = FindDialogButton(dialog, "btnSkip") != nullptr;
            // Typed as UTF-8 text; only OK turns it into the cipher bytes expected in the OK row.
            Field(dialog, "edtPwd")->setText(QString::fromUtf8("Schlüssel"));
            Press(dialog, press);
        });
        // A non-empty start shows that every answer but OK leaves the caller's string as it was.
        std::string result = "old";
        QCOMPARE(InputPassword(nullptr, "TxRestore", "Password for \"a.gze\":", skip, result),
                 expected);
        QCOMPARE(QByteArray::fromStdString(result), pwd);
        QCOMPARE(startText, QString());
        QCOMPARE(skipShown, skip);
    }

    // Paste replaces the whole field rather than inserting at the cursor: "typed" is gone from the
    // result.
    void pasteReplacesTheField() {
        QGuiApplication::clipboard()->setText("from clipboard");
        QueueDialogAction([](QDialog& dialog) {
            Field(dialog, "edtPwd")->setText("typed");
            dialog.findChild<QToolButton*>("bbPaste")->click();
            FindDialogButton(dialog, "OKBtn")->click();
        });
        std::string pwd;
        QCOMPARE(InputPassword(nullptr, "TxRestore", "Password:", false, pwd), int(mrOk));
        QCOMPARE(pwd, std::string("from clipboard"));
    }

    void newPasswordRules_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("minLen");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The length message also wins over a mismatch, as the row with an empty first field and a
        // one-character confirmation shows.
        const QString tooShort = "Minimum length of password is 8 characters";
        // A confirmed password encrypts: an empty one would leave the data unprotected.
        QTest::newRow("both empty") << true << 8 << ""
                                    << ""
                                    << "Please enter a password!"
                                    << "edtPwd";
        // With minLen 0 the emptiness rule still rejects, so it does not depend on the minimum.
        QTest::newRow("both empty, no minimum") << true << 0 << ""
                                                << ""
                                                << "Please enter a password!"
                                                << "edtPwd";
        // Without confirmation neither the emptiness nor the length rule applies, so an empty or
        // short password is accepted.
        QTest::newRow("empty without confirmation") << false << 8 << ""
                                                    << ""
                                                    << ""
                                                    << "";
        QTest::newRow("equal, long enough") << true << 8 << "abcdefgh"
                                            << "abcdefgh"
                                            << ""
                                            << "";
        // Only a mismatch moves focus to the confirmation field; the other rejections focus
        // edtPwd.
        QTest::newRow("mismatch") << true << 8 << "abcdefgh"
                                  << "abcdefgX"
                                  << "Passwords do not match!"
                                  << "edtRepPwd";
        // One filled field is not "empty": "" is under 8 characters, so the length message is
        // shown, not the mismatch.
        QTest::newRow("empty first, filled confirmation") << true << 8 << ""
                                                          << "x" << tooShort << "edtPwd";
        QTest::newRow("equal but short") << true << 8 << "abc"
                                         << "abc" << tooShort << "edtPwd";
        QTest::newRow("short without confirmation") << false << 8 << "abc"
                                                    << ""
                                                    << ""
                                                    << "";
        // The character check applies even without confirmation and with no minimum; the doubled ω
        // is listed once and € not at all.
        QTest::newRow("no byte for the cipher")
            << false << 0 << QString::fromUtf8("pass€ωω") << ""
            << QString::fromUtf8(
                   "The password contains characters that cannot be used for encryption: ω")
            << "edtPwd";
    }
    void newPasswordRules() {
        QFETCH(bool, confirm);
        QFETCH(int, minLen);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QString shownMessage;
        QString focusAfter;
        QueueDialogAction([&](QDialog& dialog) {
            Field(dialog, "edtPwd")->setText(first);
            Field(dialog, "edtRepPwd")->setText(second);
            // Queued before OK is clicked because the message box opens modally inside click(); it
            // records the text and dismisses the box.
            QueueDialogAction([&shownMessage](QDialog& msg) {
                shownMessage = msg.findChild<QLabel*>("stInfo")->text();
                msg.reject();
            });
            FindDialogButton(dialog, "OKBtn")->click();
            // Drops the message action when no message box appeared, so cleanup still finds an
            // empty queue.
            ClearDialogActions();
            // A rejected entry leaves the password dialog open; its focus is read, then Cancel
            // makes InputNewPassword return false.
            if (dialog.isVisible()) {
                focusAfter = dialog.focusWidget()->objectName();
                FindDialogButton(dialog, "CancelBtn")->click();
            }
        });
        std::string pwd = "keep";
        const bool accepted =
            InputNewPassword(nullptr, DefaultPos, "File encryption", pwd, confirm, false, minLen);
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(shownMessage, message);
        QCOMPARE(focusAfter, focus);
        // On cancel the caller's string keeps "keep"; on OK it becomes the typed text.
        QCOMPARE(pwd, accepted ? first.toStdString() : std::string("keep"));
    }

    void qualityBar_data() {
        QTest::addColumn<int>("minLen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shown");
        QTest::newRow("rated") << 8 << "aB3$xY7%" << 60;
        // The same text rates 0 once the minimum is one character longer than it.
        QTest::newRow("shorter than the minimum shows 0") << 9 << "aB3$xY7%" << 0;
        QTest::newRow("empty") << 0 << "" << 0;
    }
    void qualityBar() {
        QFETCH(int, minLen);
        QFETCH(QString, text);
        QFETCH(int, shown);
        // -1 differs from every expected value, so the comparison fails if the action never ran.
        int quality = -1;
        QueueDialogAction([&](QDialog& dialog) {
            Field(dialog, "edtPwd")->setText(text);
            // Read straight after setText with no event loop turn, so the bar must follow each
            // text change at once.
            quality = dialog.findChild<TQualityBar*>("imgBar")->Quality();
            dialog.reject();
        });
        std::string pwd;
        QVERIFY(
            !InputNewPassword(nullptr, DefaultPos, "File encryption", pwd, true, false, minLen));
        QCOMPARE(quality, shown);
    }

    void showPasswordToggle() {
        // Collects the prefilled texts, whether btnShow is visible and, after one click, whether
        // each field shows plain text.
        QStringList seen;
        QueueDialogAction([&seen](QDialog& dialog) {
            auto* show = dialog.findChild<QToolButton*>("btnShow");
            seen << Field(dialog, "edtPwd")->text() << Field(dialog, "edtRepPwd")->text()
                 << QString::number(show->isVisible());
            // One click switches both fields to normal echo, not only the focused one.
            show->click();
            for (const char* name : {"edtPwd", "edtRepPwd"}) {
                seen << QString::number(Field(dialog, name)->echoMode() == QLineEdit::Normal);
            }
            dialog.reject();
        });
        // The caller's password prefills both fields; with the sixth argument true the toggle is
        // visible.
        std::string pwd = "Secret1";
        QVERIFY(!InputNewPassword(nullptr, DefaultPos, "File encryption", pwd, true, true, 8));
        QCOMPARE(seen, QStringList({"Secret1", "Secret1", "1", "1", "1"}));
    }

    void shortFormHidesConfirmationAndToggle() {
        bool repeatVisible = true;
        bool showVisible = true;
        QueueDialogAction([&](QDialog& dialog) {
            repeatVisible = Field(dialog, "edtRepPwd")->isVisible();
            showVisible = dialog.findChild<QToolButton*>("btnShow")->isVisible();
            Field(dialog, "edtPwd")->setText("short");
            FindDialogButton(dialog, "OKBtn")->click();
        });
        std::string pwd;
        // Called with the default arguments: the confirmation field and show toggle are hidden,
        // and a five-character password is accepted on OK.
        QVERIFY(InputNewPassword(nullptr, DefaultPos, "Mail account", pwd));
        QCOMPARE(pwd, std::string("short"));
        QVERIFY(!repeatVisible);
        QVERIFY(!showVisible);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestPasswordDialogs)
#include "test_passworddialogs.moc"
