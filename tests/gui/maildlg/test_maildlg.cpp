// The dialog "E-Mail configuration": the settings go in and come out unchanged, the port
// follows the security choice, OK refuses incomplete settings, the histories and the
// address book live in the engine's settings file, and the test mail reaches a real SMTP
// server on 127.0.0.1 (tests/mail/SmtpPeer.h) or says why not.

#include "dialogs/DialogHook.h"
#include "dialogs/ShowMessageDlg.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mail/MailHistories.h"
#include "mailvor/windows/BuMailDlg.h"
#include "platform/Translation.h"
#include "tests/common/TempHome.h"
#include "tests/mail/SmtpPeer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace tx {

namespace {

// Searches all descendants of the dialog by object name and gives null when none matches.
template <typename T> T* Field(QDialog& dialog, const char* name) {
    return dialog.findChild<T*>(name);
}

// Uses the SMTP peer's user and password, so the same settings can log in to the test server once
// the port is set.
TMailData Settings(int port = 25) {
    TMailData mail;
    mail.SMTP = "127.0.0.1";
    mail.Port = port;
    mail.Username = test::kPeerUser;
    mail.Password = test::kPeerPassword;
    mail.Sender = "Backup Robot";
    mail.ReplyTo = "backup@example.org";
    // The marks become check states: "#first" shows square (1), "*second" unchecked (0) and the
    // unmarked "third" checked (2), as the test below compares.
    mail.Recipients = "#first@example.org,*second@example.org,third@example.org";
    mail.Subject = "%taskname%: %status%";
    mail.SecureMode = stRequired;
    mail.LogMode = mmError;
    mail.ZipMode = zmYes;
    mail.Attachments = "/tmp/a.txt,/tmp/b.pdf|pdf";
    return mail;
}

// With TX_SCREENSHOTS set (scripts/screenshots-maildlg.sh) a window is also saved there as
// <name>.png, in the language of TX_LANG.
void Screenshot(QWidget& window, const QString& name) {
    // Nothing is saved when TX_SCREENSHOTS is empty; otherwise a name such as "settings" becomes
    // maildlg-en-settings.png when TX_LANG is not set.
    const QString folder = qEnvironmentVariable("TX_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(folder + "/maildlg-" + qEnvironmentVariable("TX_LANG", "en") + "-" +
                           name + ".png");
}

// Queues a look at the next message box: its text goes to seen, then it is closed.
void ReadNextMessage(QString& seen) {
    // The action holds seen by reference, so the caller's string must outlive the dialog it waits
    // for; it runs on the next dialog shown.
    QueueDialogAction([&seen](QDialog& message) {
        if (auto* text = message.findChild<QLabel*>("stInfo"))
            seen = text->text();
        // Rejecting ends the message box, so the code that showed it can go on.
        message.reject();
    });
}

} // namespace

// Every test queues the actions for each dialog it expects before opening the settings, and
// cleanup fails when any queued action was never used.
class TestMailDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;

    // init points StartupValues at this file, so the histories and address book the dialog saves
    // land in the temporary home.
    std::string EngineIni() const { return FHome->Below("Tresorix.ini"); }

private slots:
    void initTestCase() {
        TShowMsgDialog::SetTimeScale(0.01);
        // Catalogs are loaded only when screenshots are taken, so ordinary runs compare the
        // English texts.
        if (qEnvironmentVariableIsSet("TX_SCREENSHOTS"))
            LoadCatalogs(std::string(TX_BIN_DIR) + "/../share/locale",
                         qEnvironmentVariable("TX_LANG", "en").toStdString(),
                         {"MailReports", "Dialogs"});
    }
    void init() {
        FHome = std::make_unique<test::TempHome>();
        StartupValues().EngineIni = EngineIni();
        StartupValues().EngineLogDir = FHome->Below("logs");
        StartupValues().ProgramName = "Mailvor";
        std::filesystem::create_directories(FHome->Below("logs"));
    }
    void cleanup() {
        // A leftover action means a dialog the test expected never opened.
        QCOMPARE(ClearDialogActions(), 0);
        FHome.reset();
    }

    // The recipient marks show as check states: checked, square, unchecked.
    void settingsComeBackAsTheyWent() {
        QStringList states;
        QueueDialogAction([&states](QDialog& dialog) {
            auto* list = Field<QListWidget>(dialog, "lvRecipients");
            for (int i = 0; i < list->count(); ++i)
                states << list->item(i)->text() + "=" +
                              QString::number(list->item(i)->checkState());
            // The password is shown masked with U+25CF characters instead of in plain text.
            QVERIFY(Field<QLineEdit>(dialog, "edPassword")->text().contains(QChar(0x25CF)));
            QVERIFY(Field<QComboBox>(dialog, "cbZip")->isEnabled());
            Screenshot(dialog, "settings");
            dialog.accept();
        });
        TMailMode mode = mmError;
        TMailData mail = Settings(587);
        // Accepting the dialog makes EditMailSettings return true and write the edited values back
        // into mode and mail.
        QVERIFY(EditMailSettings(nullptr, "Backup: profile", mode, mail));
        QCOMPARE(states, QStringList({"first@example.org=1", "second@example.org=0",
                                      "third@example.org=2"}));
        QCOMPARE(mode, mmError);
        TMailData expected = Settings(587);
        QCOMPARE(mail.Recipients, expected.Recipients);
        QCOMPARE(mail.Port, 587);
        QCOMPARE(mail.Password, expected.Password);
        QCOMPARE(mail.Attachments, expected.Attachments);
        QCOMPARE(mail.ZipMode, zmYes);
        QCOMPARE(mail.LogMode, mmError);
        QCOMPARE(mail.SecureMode, stRequired);
    }

    // Index 3 replaces a typed 2525 with 465, and index 0 sets 25. Selecting index 3 again when it
    // is already current sends no change, so the second 2525 stays until index 0 sets 25.
    void portFollowsSecurityChoice() {
        QList<int> ports;
        QueueDialogAction([&ports](QDialog& dialog) {
            auto* secure = Field<QComboBox>(dialog, "cbSecure");
            auto* port = Field<QSpinBox>(dialog, "sePort");
            port->setValue(2525);
            secure->setCurrentIndex(3);
            ports << port->value();
            secure->setCurrentIndex(3);
            port->setValue(2525);
            secure->setCurrentIndex(0);
            ports << port->value();
            dialog.reject();
        });
        TMailMode mode = mmAlways;
        TMailData mail = Settings();
        mail.SecureMode = stNone;
        // The dialog is rejected, so EditMailSettings returns false.
        QVERIFY(!EditMailSettings(nullptr, "Backup: profile", mode, mail));
        QCOMPARE(ports, QList<int>({465, 25}));
    }

    void okRefusesIncompleteSettings_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << "cbSmtp"
                                   << ""
                                   << "Please specify an SMTP server!";
        QTest::newRow("no user") << "cbUser"
                                 << ""
                                 << "Please specify a user name!";
        QTest::newRow("no address") << "cbReplyTo"
                                    << "nobody"
                                    << "Please specify a valid reply address!";
        // An address that is valid up to a line break is still refused, with "Invalid mail
        // address".
        QTest::newRow("line break in reply address") << "cbReplyTo"
                                                     << "a@example.org\nBcc: x@y.org"
                                                     << "Invalid mail address";
    }
    void okRefusesIncompleteSettings() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QString seen;
        QueueDialogAction([&](QDialog& dialog) {
            // Every field in the data rows is an editable combo box, found by the name given in
            // the row.
            Field<QComboBox>(dialog, field.toUtf8().constData())->setEditText(value);
            // Queued before the accept, so the message box that the refused OK opens is read and
            // closed.
            ReadNextMessage(seen);
            dialog.accept();
            // The refused OK leaves the dialog open; the reject that follows ends it, so
            // EditMailSettings returns false.
            QVERIFY(dialog.isVisible());
            dialog.reject();
        });
        TMailMode mode = mmAlways;
        TMailData mail = Settings();
        QVERIFY(!EditMailSettings(nullptr, "Backup: profile", mode, mail));
        QVERIFY2(seen.startsWith(message), qPrintable(seen));
    }

    // Confirmed server, user, subject and reply address move to the top of their lists;
    // the lists are written back to the engine's settings, a lone blank as "?".
    void historiesLiveInEngineSettings() {
        TMailHistories old;
        old.Servers = {"old.example.org", "127.0.0.1"};
        // A subject made of one blank shows how a lone blank is saved: it comes back from the file
        // as "?".
        old.Subjects = {" "};
        old.Addresses = {"x@example.org"};
        SaveMailHistories(EngineIni(), old);
        QStringList offered;
        QueueDialogAction([&offered](QDialog& dialog) {
            auto* servers = Field<QComboBox>(dialog, "cbSmtp");
            for (int i = 0; i < servers->count(); ++i)
                offered << servers->itemText(i);
            dialog.accept();
        });
        TMailMode mode = mmAlways;
        TMailData mail = Settings();
        QVERIFY(EditMailSettings(nullptr, "Backup: profile", mode, mail));
        // The servers are offered in their saved order before anything is confirmed.
        QCOMPARE(offered, QStringList({"old.example.org", "127.0.0.1"}));
        auto ini = TUnicodeIniFile::CreateForRead(EngineIni());
        QCOMPARE(ini.ReadString("SmtpServer", "History0", ""), std::string("127.0.0.1"));
        QCOMPARE(ini.ReadString("SmtpServer", "History1", ""), std::string("old.example.org"));
        QCOMPARE(ini.ReadString("Subjects", "History1", ""), std::string("?"));
        QCOMPARE(ini.ReadString("MailTo", "Address0", ""), std::string("backup@example.org"));
        QCOMPARE(ini.ReadString("MailTo", "Address1", ""), std::string("x@example.org"));
        QCOMPARE(ini.ReadString("MailUser", "History0", ""), std::string(test::kPeerUser));
    }

    // The test mail goes to every recipient whatever its mark, from the display name with
    // the reply address, over STARTTLS with the certificate the system store trusts.
    void testMailReachesServer_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        QTest::newRow("delivered") << QString::fromUtf8(test::kPeerPassword)
                                   << "Mail notifications were sent to:\nfirst@example.org, "
                                      "second@example.org, third@example.org";
        QTest::newRow("refused") << "wrong"
                                 << "Error during mail delivery (SMTP: 127.0.0.1:%1)\n"
                                    " - Authentication Failed: 535";
    }
    void testMailReachesServer() {
        QFETCH(QString, password);
        QFETCH(QString, result);
        // The peer offers STARTTLS and CRAM-MD5; a port of 0 means it did not start.
        test::SmtpPeer peer(FHome->Below("peer"), "starttls", "CRAM-MD5");
        QVERIFY2(peer.Port() != 0, "the SMTP peer did not start");
        // SSL_CERT_FILE makes OpenSSL trust the peer's certificate for this test only; it is unset
        // again after the dialog closes.
        qputenv("SSL_CERT_FILE", QByteArray::fromStdString(peer.CertFile()));
        QString seen;
        QueueDialogAction([&](QDialog& dialog) {
            // Queued from inside the settings dialog's action, so it applies to the next dialog,
            // the status window that the Test button opens.
            QueueDialogAction([&seen, &dialog](QDialog& status) {
                seen = Field<QLabel>(status, "lbResult")->text();
                QVERIFY(Field<QPushButton>(status, "btnShowLog")->isEnabled());
                Screenshot(status, QTest::currentDataTag());
                status.accept();
                // The reject is queued, so the settings dialog closes only after the status window
                // and the button click have returned.
                QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
            });
            Field<QPushButton>(dialog, "btnTest")->click();
            QVERIFY(!dialog.isEnabled());
        });
        TMailMode mode = mmAlways;
        TMailData mail = Settings(peer.Port());
        mail.Password = password.toStdString();
        // The return value is not checked, because both rows end with a reject.
        EditMailSettings(nullptr, "Backup: profile", mode, mail);
        qunsetenv("SSL_CERT_FILE");
        // The refusal text includes the peer's port, which is known only once the peer is running.
        if (result.contains("%1"))
            result = result.arg(peer.Port());
        QVERIFY2(seen.startsWith(result), qPrintable(seen));
        // Only the "delivered" row, whose result starts with "Mail", should leave a message at the
        // peer.
        QCOMPARE(peer.Received(1), result.startsWith("Mail"));
        // The SMTP log is written in both rows, delivered or refused.
        QVERIFY(std::filesystem::exists(FHome->Below("logs/TxSmtp.log")));
        if (!peer.Received(1))
            return;
        QCOMPARE(QString::fromStdString(peer.Envelope(1)),
                 "backup@example.org\nfirst@example.org\nsecond@example.org\nthird@example.org\n");
        std::string parsed = peer.Parse(1);
        QVERIFY(!parsed.empty());
        QVERIFY(
            test::ReadBytes(parsed + "/subject").starts_with("Tresorix: Mail delivery test on "));
        QCOMPARE(test::ReadBytes(parsed + "/from"),
                 std::string("Backup Robot <backup@example.org>"));
        QVERIFY(
            test::ReadBytes(parsed + "/body").starts_with("This is a test mail from Mailvor ("));
    }
};

} // namespace tx

QTEST_MAIN(tx::TestMailDialog)
#include "test_maildlg.moc"
