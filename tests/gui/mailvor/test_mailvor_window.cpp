// The main window started offscreen in a temporary home folder with Thunderbird profiles.

#include "dialogs/DialogHook.h"
#include "dialogs/ShowMessageDlg.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mailvor/windows/MailvorMain.h"
#include "tests/common/TempHome.h"
#include "tests/gui/mailvor/WindowDialogs.h"

#include <QCompleter>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace tx {

using test::AnswerNextDialog;
using test::FieldText;
using test::TSeenDialog;

// Each test gets a fresh temporary home, a script named tresorix on PATH and settings naming the
// backup folder; the tests then write profiles.ini and start TMainForm to see how a profile is
// chosen, shown and saved.
class TestMailvorWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;
    QByteArray FOldPath;

    // The file lives under the .config/Tresorix6 folder, which matches the SettingsPath given to
    // InitProgram.
    std::string IniName() const { return FHome->Below(".config/Tresorix6/Mailvor.ini"); }

    void WriteBackupDirectory(const std::string& folder) const {
        std::filesystem::create_directories(FHome->Below(".config/Tresorix6"));
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(IniName());
        ini.WriteString("Config", "BackupDirectory", folder);
        ini.UpdateFile();
    }

    // The sections go before the [General] section; each caller ends every profile section with a
    // blank line to keep the sections apart.
    void WriteProfiles(const std::string& sections) const {
        const std::string tb = FHome->Below(".thunderbird/");
        std::filesystem::create_directories(tb);
        test::WriteBytes(tb + "profiles.ini", sections + "[General]\nStartWithLastProfile=1\n");
    }
    void MakeProfileDir(const std::string& relative) const {
        std::filesystem::create_directories(FHome->Below(".thunderbird/" + relative));
    }

private slots:
    void initTestCase() { TShowMsgDialog::SetTimeScale(0.01); }

    void init() {
        FHome = std::make_unique<test::TempHome>();
        // The engine is looked for on PATH: a stand-in that does nothing.
        const std::string bin = FHome->Below("bin");
        std::filesystem::create_directories(bin);
        test::WriteBytes(bin + "/tresorix", "#!/bin/sh\nexit 0\n");
        // owner_all includes execute permission; without it the script could not be run from PATH.
        std::filesystem::permissions(bin + "/tresorix", std::filesystem::perms::owner_all);
        FOldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + FOldPath);
        InitProgram({.ProgramName = "Mailvor", .SettingsPath = "Tresorix6/"});
        // With a backup folder saved, the window does not ask for one; tests that want the folder
        // dialog delete this file.
        WriteBackupDirectory(FHome->Below("backup"));
    }

    void cleanup() {
        // The count is taken first but compared last: a failing QCOMPARE returns at once, and PATH
        // and the home would then not be restored.
        const int unused = ClearDialogActions();
        qputenv("PATH", FOldPath);
        FHome.reset();
        QCOMPARE(unused, 0);
    }

    void twoProfilesAreOfferedWithTheDefault() {
        WriteProfiles("[Profile0]\nName=Work\nIsRelative=1\nPath=ab12.work\n\n"
                      "[Profile1]\nName=Home\nIsRelative=1\nPath=cd34.default-release\n"
                      "Default=1\n\n");
        MakeProfileDir("ab12.work");
        MakeProfileDir("cd34.default-release");
        TSeenDialog seen;
        // Index 0 answers with the first listed profile, Work.
        AnswerNextDialog(seen, 0);
        {
            // The window is destroyed at the end of this block, before its saved settings are read
            // below.
            TMainForm form({});
            form.show();
            QTRY_COMPARE(FieldText(form, "edMailProfile"), QString("Work"));
            QCOMPARE(seen.Name, QString("TSelectProfileDialog"));
            // The profile Home, marked Default=1, is listed as "Default user" and comes
            // preselected.
            QCOMPARE(seen.Items, QStringList({"Work", "Default user"}));
            QCOMPARE(seen.Selected, QString("Default user"));
            // A relative profile's folder is shown with <Thunderbird> in place of the .thunderbird
            // folder.
            QCOMPARE(FieldText(form, "edMailDir"), QString("<Thunderbird>/ab12.work"));
            form.close();
        }
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(IniName());
        QCOMPARE(ini.ReadString("Config", "MailProfile", ""), std::string("Work"));
        QCOMPARE(ini.ReadString("Unicode", "Program", ""), std::string("Mailvor"));

        // Started again, the saved profile is taken without asking.
        TSeenDialog unexpected;
        // This answer must stay unused; the count of 1 checked below proves that no dialog
        // appeared.
        AnswerNextDialog(unexpected);
        TMainForm again({});
        again.show();
        QTRY_COMPARE(FieldText(again, "edMailDir"), QString("<Thunderbird>/ab12.work"));
        QCOMPARE(ClearDialogActions(), 1);
        again.close();
    }

    void singleProfileIsAnnounced() {
        const std::string folder = FHome->Below("mail/solo");
        std::filesystem::create_directories(folder);
        // The path is absolute (IsRelative=0), so the mail folder field shows it in full.
        WriteProfiles("[Profile0]\nName=solo\nIsRelative=0\nPath=" + folder + "\n\n");
        TSeenDialog seen;
        AnswerNextDialog(seen);
        TMainForm form({});
        form.show();
        // QTRY_COMPARE keeps checking for a while, so the message may appear after show returns.
        QTRY_COMPARE(seen.Name, QString("ShowMsgDialog"));
        QCOMPARE(seen.Text, QString("Single Thunderbird profile \"Default user\" found!"));
        QTRY_COMPARE(FieldText(form, "edMailDir"), QString::fromStdString(folder));
        QCOMPARE(FieldText(form, "edMailProfile"), QString("Default user"));
        form.close();
    }

    void failedSaveIsReportedAndTheWindowCloses() {
        MakeProfileDir("p");
        WriteProfiles("[Profile0]\nName=p\nPath=p\n\n");
        // A folder where the settings file belongs cannot be replaced by a file.
        std::filesystem::remove(IniName());
        std::filesystem::create_directories(IniName());
        TSeenDialog single, failure;
        // Without settings the backup folder is asked for first.
        test::AnswerFolderDialog(FHome->Below("backup"));
        AnswerNextDialog(single);
        TMainForm form({});
        form.show();
        QTRY_COMPARE(FieldText(form, "edMailProfile"), QString("Default user"));
        QCOMPARE(single.Name, QString("ShowMsgDialog"));
        // This is queued only now, so the single-profile message at startup does not take it.
        AnswerNextDialog(failure);
        // close still returns true: the write error is reported and the window closes anyway.
        QVERIFY(form.close());
        QCOMPARE(failure.Text, QString::fromStdString("Error writing to \"" + IniName() + "\""));
        QVERIFY(!form.isVisible());
    }

    void missingDestinationIsAskedFor() {
        MakeProfileDir("p");
        WriteProfiles("[Profile0]\nName=p\nPath=p\n\n");
        std::filesystem::remove(IniName());
        // An empty answer cancels the folder dialog.
        test::AnswerFolderDialog({});
        {
            TMainForm cancelled({});
            cancelled.show();
            // Without a backup folder the window closes by itself, and no profile is chosen.
            QTRY_VERIFY(!cancelled.isVisible());
            QCOMPARE(FieldText(cancelled, "edMailProfile"), QString());
        }
        const std::string chosen = FHome->Below("chosen");
        std::filesystem::create_directories(chosen);
        test::AnswerFolderDialog(chosen);
        TSeenDialog single;
        AnswerNextDialog(single);
        TMainForm form({});
        form.show();
        QTRY_COMPARE(FieldText(form, "edMailProfile"), QString("Default user"));
        // The chosen folder becomes the destination and is also saved as BackupDirectory, as
        // checked below.
        QCOMPARE(FieldText(form, "edDestDir"), QString::fromStdString(chosen));
        form.close();
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(IniName());
        QCOMPARE(ini.ReadString("Config", "BackupDirectory", ""), chosen);
        // The folder dialog's history, kept in section "Directories", is what the
        // destination box offers, also after a new start.
        QCOMPARE(ini.ReadString("Directories", "History0", ""), chosen + "/");
        // The window is never shown: the completer is already filled when it is built.
        TMainForm again({});
        auto* history = again.findChild<QLineEdit*>("edDestDir")->completer();
        QVERIFY(history);
        // The stored history entry ends in "/", while the entry offered here does not.
        QCOMPARE(history->model()->index(0, 0).data().toString(), QString::fromStdString(chosen));
    }

    // No profiles.ini is written in this test, so the home has no Thunderbird profiles at all.
    void noProfilesClosesTheWindow() {
        TSeenDialog seen;
        AnswerNextDialog(seen);
        TMainForm form({});
        form.show();
        QTRY_COMPARE(seen.Text, QString("No Thunderbird profiles found!"));
        QTRY_VERIFY(!form.isVisible());
    }
};

} // namespace tx

QTEST_MAIN(tx::TestMailvorWindow)
#include "test_mailvor_window.moc"
