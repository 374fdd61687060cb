// "Show backup log file": the log of the profile's last backup in the log viewer, after a
// run of the real engine that met a file it could not read.

#include "dialogs/ShowMemo.h"
#include "dialogs/ShowMessageDlg.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mailvor/BackupRun.h"
#include "mailvor/JobNames.h"
#include "mailvor/windows/MailvorMain.h"
#include "tests/common/TempHome.h"
#include "tests/common/Unprivileged.h"
#include "tests/gui/mailvor/WindowDialogs.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <sys/stat.h>

namespace tx {

namespace fs = std::filesystem;

// Each test function gets a fresh temporary home with one Thunderbird profile and a settings file
// that sends backups to a folder below it; init builds all of this before any window exists, and
// cleanup undoes it.
class TestMailvorShowLog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;
    // This is PATH as it was before init put the build's binary folder in front; cleanup puts it
    // back so each test starts from the same search path.
    QByteArray FOldPath;

    std::string Below(const std::string& relative) const { return FHome->Below(relative); }
    // This must match the Path entry that init writes to profiles.ini, which is relative to
    // .thunderbird, so files written here are the ones the backup reads.
    std::string ProfileDir() const { return Below(".thunderbird/Profiles/k2.default-release"); }

    // Any missing parent folders are created first, so a name such as "Mail/Inbox" also creates
    // the Mail folder inside the profile.
    void WriteProfileFile(const std::string& relative, const std::string& bytes) const {
        const std::string file = ProfileDir() + "/" + relative;
        fs::create_directories(fs::path(file).parent_path());
        test::WriteBytes(file, bytes);
    }

    // The field is filled only once the profile has been chosen, so waiting for it means the
    // window has settled; if that does not happen within qWaitFor's default wait, the test is
    // marked failed.
    std::unique_ptr<TMainForm> Start() {
        auto form = std::make_unique<TMainForm>(std::vector<std::string>{});
        form->show();
        if (!QTest::qWaitFor([&] { return !test::FieldText(*form, "edMailDir").isEmpty(); }))
            QTest::qFail("The profile was not settled", __FILE__, __LINE__);
        return form;
    }

private slots:
    void initTestCase() { TShowMsgDialog::SetTimeScale(0.01); }

    void init() {
        FHome = std::make_unique<test::TempHome>();
        FOldPath = qgetenv("PATH");
        // The build's binary folder comes first, so the engine built with these tests is the one
        // the window finds.
        qputenv("PATH", QByteArray(TX_BIN_DIR) + ":" + FOldPath);
        WriteProfileFile("prefs.js", "user_pref(\"mail.x\", 1);\n");
        // The only profile is relative and marked as default, so it resolves to ProfileDir().
        test::WriteBytes(Below(".thunderbird/profiles.ini"),
                         "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default-release\n"
                         "IsRelative=1\nPath=Profiles/k2.default-release\nDefault=1\n\n");
        InitProgram({.ProgramName = "Mailvor", .SettingsPath = "Tresorix6/"});
        fs::create_directories(Below(".config/Tresorix6"));
        // The settings go under .config/Tresorix6, the folder that matches the SettingsPath just
        // given to InitProgram.
        TUnicodeIniFile ini =
            TUnicodeIniFile::CreateForWrite(Below(".config/Tresorix6/Mailvor.ini"));
        ini.WriteString("Config", "BackupDirectory", Below("backup"));
        ini.WriteString("Config", "MailProfile", "default-release");
        ini.WriteInteger("Config", "StatusWindow", 2);
        // The window reads this file when it is built, so it must be on disk before Start.
        ini.UpdateFile();
    }

    void cleanup() {
        // A log viewer left open by a test is removed here so it cannot reach the next test; when
        // none was opened the pointer is null and delete does nothing.
        delete ShowTextDialog();
        qputenv("PATH", FOldPath);
        FHome.reset();
        // This counts queued answers that no dialog used; any left over means a dialog the test
        // expected never appeared.
        QCOMPARE(ClearDialogActions(), 0);
    }

    // Before any backup there is no log: the button says so instead of opening nothing.
    void noLogYet() {
        auto form = Start();
        test::TSeenDialog seen;
        test::AnswerNextDialog(seen);
        form->findChild<QPushButton*>("bbShowLog")->click();
        QVERIFY2(seen.Text.startsWith("Log file not found: "), qPrintable(seen.Text));
        QVERIFY(!ShowTextDialog());
    }

    // A file the user may not read makes the run fail; the log button then shows the
    // run's log with its error line. Root reads every file, so this runs as nobody.
    void logOfARunWithErrors() {
        if (::geteuid() == 0) {
            // The same function runs again in a separate process, and this run passes only if that
            // one does; nothing more is done here.
            QVERIFY(test::RunQtTestFunctionAsNobody("logOfARunWithErrors"));
            return;
        }
        WriteProfileFile("Mail/Inbox", "From ann\n\nsecret\n");
        // Mode 0 leaves the owner no read permission, so the engine fails on this file.
        QCOMPARE(::chmod((ProfileDir() + "/Mail/Inbox").c_str(), 0), 0);
        auto form = Start();
        test::TSeenDialog seen;
        test::AnswerNextDialog(seen);
        // The click runs the real engine; the dialog that reports the run is answered and recorded
        // in seen.
        form->findChild<QPushButton*>("bbBackup")->click();
        QVERIFY2(!seen.Name.isEmpty(), "the failed run was not reported");
        auto* button = form->findChild<QPushButton*>("bbShowLog");
        QVERIFY(button->isVisibleTo(form.get()));
        button->click();
        TShowTextDialog* viewer = ShowTextDialog();
        QVERIFY(viewer && viewer->isVisible());
        // The viewer must show exactly the log file named after the job directory and the
        // profile's backup task.
        const std::string log = JobLogPath(BuTaskName(Startup().JobDir, "default-release"));
        QCOMPARE(viewer->TextName(), log);
        // The text is read only after loading has ended, since the viewer may still be filling it.
        QVERIFY(QTest::qWaitFor([viewer] { return !viewer->Loading(); }));
        const QString text = viewer->findChild<QPlainTextEdit*>()->toPlainText();
        // Both the marker "  *** " and the unreadable file's name must appear in the shown log.
        QVERIFY2(text.contains("  *** ") && text.contains("Inbox"), qPrintable(text));
        ::chmod((ProfileDir() + "/Mail/Inbox").c_str(), 0600);
        form->close();
    }
};

} // namespace tx

QTEST_MAIN(tx::TestMailvorShowLog)
#include "test_mailvor_showlog.moc"
