// The main window driving the real engine: a backup, the unattended run, a restore into
// another folder, moving the mail data, and the runs that must stop without changing the
// profile or profiles.ini.

#include "dialogs/ShowMessageDlg.h"
#include "formats/PasswordText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mailvor/JobNames.h"
#include "mailvor/windows/MailvorMain.h"
#include "tests/common/TempHome.h"
#include "tests/gui/mailvor/WindowDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace tx {

namespace fs = std::filesystem;
using test::AnswerFolderDialog;
using test::AnswerNextDialog;
using test::ClickInNextDialog;
using test::FieldText;
using test::ReadBytes;
using test::TSeenDialog;
using test::WriteBytes;

namespace {

// The profile key written to Mailvor.ini; it is also the section name in bu-profiles.ini and the
// name of the backup job.
constexpr const char* kKey = "default-release";

// Every file below root with its content, relative to root.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    // Only regular files are taken, so empty folders do not appear. The map is sorted, so two
    // trees compare equal regardless of listing order.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
    return tree;
}

void Click(QWidget& form, const char* name) {
    // The named button must exist; no null check is made.
    form.findChild<QAbstractButton*>(name)->click();
}

// Clicks the item of the shown tab of the placeholder dialog with this caption.
void ClickRadio(QDialog& dialog, const QString& text) {
    // Only visible items are clicked, so a radio button with the same caption on a hidden tab is
    // left alone.
    for (auto* item : dialog.findChildren<QRadioButton*>())
        if (item->isVisible() && item->text() == text)
            item->click();
}

// The text of a message, its line breaks as the dialog shows them.
QString Message(const std::string& text) {
    // The expected texts are written with CRLF, but the dialog shows plain LF breaks.
    return QString::fromStdString(text).replace("\r\n", "\n");
}

} // namespace

class TestMailvorRuns : public QObject {
    Q_OBJECT

public:
    struct TBadInput {
        const char* Name;
        // Runs before Start(), so files and config it writes are already there when the window
        // reads them.
        std::function<void(TestMailvorRuns&)> Prepare; // before the window starts
        // Runs after Start(), so no dialog that opens during start can use up these answers.
        std::function<void(TestMailvorRuns&)> Answer;  // queues the dialogs' answers
        const char* Button;
        std::function<std::string(const TestMailvorRuns&)> Message; // the error expected
    };

private:
    std::unique_ptr<test::TempHome> FHome;
    QByteArray FOldPath;
    // Reset in init(); the BadInputs lambdas write into it through the test object.
    TSeenDialog FSeen;
    // A new guard for each test; cleanup() requires that it closed no dialog.
    std::unique_ptr<test::TStrayDialogGuard> FStrayDialogs;

    std::string Below(const std::string& relative) const { return FHome->Below(relative); }
    // The path that profiles.ini gives as relative ("Profiles/k2.default-release") under the
    // .thunderbird folder.
    std::string ProfileDir() const { return Below(".thunderbird/Profiles/k2.default-release"); }
    std::string WorkDir() const { return Below("mail/work"); }
    std::string BackupDir() const { return Below("backup"); }
    // The profile's copy in a backup folder.
    std::string CopyIn(const std::string& backup) const { return backup + "/Drv" + ProfileDir(); }
    std::string ProfilesIni() const { return ReadBytes(Below(".thunderbird/profiles.ini")); }
    // The job file for kKey in the program's job folder, which both the window and the tests read.
    std::string BackupJob() const { return BuTaskName(Startup().JobDir, kKey); }

    void WriteProfileFile(const std::string& relative, const std::string& bytes) const {
        const std::string file = ProfileDir() + "/" + relative;
        fs::create_directories(fs::path(file).parent_path());
        WriteBytes(file, bytes);
    }

    // Runs the engine found first on PATH: the real one, or a stand-in shell script that
    // runs 'fakeCommands'.
    void UseEngine(const std::string& fakeCommands = {}) const {
        // An empty `fakeCommands` selects the real engine from the build's bin folder.
        std::string bin = TX_BIN_DIR;
        if (!fakeCommands.empty()) {
            bin = Below("fake");
            fs::create_directories(bin);
            WriteBytes(bin + "/tresorix", "#!/bin/sh\n" + fakeCommands + "\n");
            fs::permissions(bin + "/tresorix", fs::perms::owner_all);
        }
        // Built from the saved FOldPath rather than the current PATH, so calling this again
        // replaces the earlier engine instead of adding to it.
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + FOldPath);
    }

    // Also selects kKey as the profile, so Start() settles on default-release and not on the other
    // profile.
    void WriteConfig(const std::string& destination) const {
        fs::create_directories(Below(".config/Tresorix6"));
        TUnicodeIniFile ini =
            TUnicodeIniFile::CreateForWrite(Below(".config/Tresorix6/Mailvor.ini"));
        ini.WriteString("Config", "BackupDirectory", destination);
        ini.WriteString("Config", "MailProfile", kKey);
        ini.WriteInteger("Config", "StatusWindow", 2);
        ini.UpdateFile();
    }

    // The window on screen with the profile settled.
    std::unique_ptr<TMainForm> Start(const std::vector<std::string>& arguments = {}) {
        auto form = std::make_unique<TMainForm>(arguments);
        form->show();
        // qWaitFor gives up after its timeout; qFail then records the failure, and the form is
        // still returned.
        if (!QTest::qWaitFor([&] { return !FieldText(*form, "edMailDir").isEmpty(); }))
            QTest::qFail("The profile was not settled", __FILE__, __LINE__);
        return form;
    }

    // A backup by the window, as "Start backup" makes it.
    void BackUp() {
        // A fresh window with the config's destination; it is closed so the caller's own Start()
        // reads the result.
        auto form = Start();
        Click(*form, "bbBackup");
        form->close();
    }

    void ShowsUntouched(const std::function<void()>& action) {
        // A snapshot of the profile and profiles.ini is taken before the action; both are compared
        // with the state after it.
        const auto profile = Tree(ProfileDir());
        const std::string profilesIni = ProfilesIni();
        action();
        QCOMPARE(Tree(ProfileDir()), profile);
        QCOMPARE(ProfilesIni(), profilesIni);
    }

    // Defined after the class, because its lambdas need the complete type and its private members.
    static const std::vector<TBadInput>& BadInputs();

private slots:
    void initTestCase() { TShowMsgDialog::SetTimeScale(0.01); }

    void init() {
        FHome = std::make_unique<test::TempHome>();
        // Saved before UseEngine(), which builds the new PATH from it.
        FOldPath = qgetenv("PATH");
        FSeen = {};
        FStrayDialogs = std::make_unique<test::TStrayDialogGuard>();
        UseEngine();
        // The program writes power commands to this file instead of running them; cleanup() checks
        // that no such file is left.
        qputenv("TX_POWER_COMMAND_LOG", QByteArray::fromStdString(Below("power.log")));
        WriteProfileFile("prefs.js", "user_pref(\"mail.x\", 1);\n");
        WriteProfileFile("Mail/Local Folders/Inbox", "From ann\nSubject: hello\n\nmail\n");
        // Left out of every backup, so the expected trees below drop it.
        WriteProfileFile("parent.lock", "");
        WriteProfileFile("calendar-data/local.sqlite", "calendar");
        fs::create_directories(WorkDir() + "/calendar-data");
        WriteBytes(WorkDir() + "/prefs.js", "work\n");
        // Two profiles: "work" with an absolute path and default-release with a relative one. The
        // restore and move tests check that only default-release's entry changes.
        WriteBytes(Below(".thunderbird/profiles.ini"),
                   "[General]\nStartWithLastProfile=1\n\n"
                   "[Profile0]\nName=work\nIsRelative=0\nPath=" +
                       WorkDir() +
                       "\n\n[Profile1]\nName=default-release\nIsRelative=1\n"
                       "Path=Profiles/k2.default-release\nDefault=1\n\n");
        InitProgram({.ProgramName = "Mailvor", .SettingsPath = "Tresorix6/"});
        // Written after InitProgram, into the settings folder of the temporary home.
        WriteConfig(BackupDir());
    }

    void cleanup() {
        const int unused = ClearDialogActions();
        // Taken before FHome is reset; the comparisons come last so the environment is restored
        // even when one fails.
        const QStringList stray = FStrayDialogs->Closed;
        const bool powered = fs::exists(Below("power.log"));
        qunsetenv("TX_POWER_COMMAND_LOG");
        qputenv("PATH", FOldPath);
        FHome.reset();
        QCOMPARE(unused, 0);
        QCOMPARE(stray, QStringList());
        // No test leaves a power command behind: the one that asks for one takes it.
        QVERIFY(!powered);
    }

    void startBackupLeavesTheProfileInTheDestination() {
        auto form = Start();
        // These clicks turn compression off and leave the calendar out; the job then shows
        // Compress=0 and Dir001 Enabled=0.
        Click(*form, "cbNoCompress");
        Click(*form, "cbCalendar");
        Click(*form, "bbBackup");
        QCOMPARE(ClearDialogActions(), 0);

        TUnicodeIniFile job = TUnicodeIniFile::CreateForRead(BackupJob());
        QCOMPARE(job.ReadString("Global", "Destination", ""), BackupDir());
        QCOMPARE(job.ReadString("Global", "Compress", ""), std::string("0"));
        QCOMPARE(job.ReadString("Dir001", "Enabled", ""), std::string("0"));
        TUnicodeIniFile info = TUnicodeIniFile::CreateForRead(BackupDir() + "/bu-profiles.ini");
        QCOMPARE(info.ReadString(kKey, "Path", ""), ProfileDir());
        auto expected = Tree(ProfileDir());
        expected.erase("parent.lock");
        expected.erase("calendar-data/local.sqlite");
        // The copy is uncompressed, so it must match the profile byte for byte, without the lock
        // file and the calendar data.
        QCOMPARE(Tree(CopyIn(BackupDir())), expected);
        QVERIFY(form->findChild<QPushButton*>("bbBackup")->isEnabled());
        form->close();
    }

    void windowStaysResponsiveWhileTheEngineRuns() {
        UseEngine("sleep 0.5");
        auto form = Start();
        const QString idle = form->findChild<QLabel*>("laStatus")->text();
        QString during;
        bool enabled = true, closed = true;
        QTimer::singleShot(250, form.get(), [&] {
            during = form->findChild<QLabel*>("laStatus")->text();
            enabled = form->findChild<QPushButton*>("bbRestore")->isEnabled();
            // A close during the run is refused; this returns false.
            closed = form->close();
        });
        Click(*form, "bbBackup");
        QCOMPARE(during, QString("Backup is running, please wait ..."));
        QVERIFY(!enabled);
        QVERIFY(!closed);
        // Once the run ends, the status label is back to its idle text and the buttons work again.
        QCOMPARE(form->findChild<QLabel*>("laStatus")->text(), idle);
        QVERIFY(form->findChild<QPushButton*>("bbRestore")->isEnabled());
        form->close();
    }

    void unattendedRunEndsTheProgram() {
        const std::string other = Below("usb/mail");
        // The form is built on the stack and never shown. /backupdir overrides the configured
        // destination, so the configured backup folder is never created.
        TMainForm form({"/force", "/backupdir:" + other, "/prompt:quiet", "/end:shutdown"});
        // 0 is the exit code of the unattended run, which succeeded.
        QCOMPARE(form.CheckForce(false), std::optional<int>(0));
        QVERIFY(!form.isVisible());
        TUnicodeIniFile job = TUnicodeIniFile::CreateForRead(BackupJob());
        QCOMPARE(job.ReadString("Global", "Destination", ""), other);
        QVERIFY(fs::exists(other + "/bu-profiles.ini"));
        // Compression is on by default, so prefs.js is stored as a .zip file.
        QVERIFY(fs::exists(CopyIn(other) + "/prefs.js.zip"));
        QVERIFY(!fs::exists(BackupDir()));
        QCOMPARE(ReadBytes(Below("power.log")), std::string("systemctl poweroff\n"));
        // Removed so that cleanup's check for a leftover power command passes.
        fs::remove(Below("power.log"));
    }

    // Nobody is there to close a message: the failure goes to the log and the exit code.
    void unattendedFailureIsLoggedNotShown() {
        UseEngine("exit 5");
        TMainForm form({"/force"});
        // An engine that exits with 5 turns into exit code 1 here, and no dialog is shown; the
        // guard would catch one.
        QCOMPARE(form.CheckForce(false), std::optional<int>(1));
        const std::string log = ReadBytes(Below(".config/Tresorix6/Mailvor.log"));
        QVERIFY2(log.find("  *** Error reported by Tresorix") != std::string::npos, log.c_str());
    }

    void restoreIntoAnotherFolderBecomesTheProfileFolder() {
        BackUp();
        // Written after the backup, so the restore must not bring it into the target folder.
        WriteProfileFile("after-backup.txt", "new");
        const std::string target = Below("restored");
        fs::create_directories(target);
        auto form = Start();
        // Answers are queued in the order the restore opens the dialogs: the target choice first,
        // then the folder dialog.
        ClickInNextDialog(FSeen, "btChoice0"); // "Other directory"
        AnswerFolderDialog(target);
        Click(*form, "bbRestore");
        QCOMPARE(FSeen.Name, QString("SelectDialog"));
        QVERIFY(FSeen.Text.contains("will overwrite all existing mails"));

        auto expected = Tree(ProfileDir());
        for (const char* left : {"parent.lock", "after-backup.txt"})
            expected.erase(left);
        QCOMPARE(Tree(target), expected);
        QCOMPARE(FieldText(*form, "edMailDir"), QString::fromStdString(target));
        const std::string ini = ProfilesIni();
        // default-release's entry now holds the target as an absolute path; the "work" entry must
        // be unchanged.
        QVERIFY(ini.find("Name=default-release\nIsRelative=0\nPath=" + target + "\n") !=
                std::string::npos);
        QVERIFY(ini.find("Name=work\nIsRelative=0\nPath=" + WorkDir() + "\n") != std::string::npos);
        form->close();
    }

    // An encrypted backup and no fixed password any more: the restore asks for the password
    // before the profile is cleared; cancelled, it leaves the profile as it was.
    void encryptedRestoreAsksForThePassword() {
        auto form = Start();
        auto* encrypt = form->findChild<QGroupBox*>("gbEncrypt");
        encrypt->setChecked(true);
        // setChecked does not emit clicked, so the signal is emitted by hand to run the window's
        // handler.
        emit encrypt->clicked(true);
        // Queued before cbFixPwd is clicked, because fixing the password opens the dialog that
        // asks for it.
        QueueDialogAction([](QDialog& dialog) {
            for (const char* field : {"edtPwd", "edtRepPwd"})
                dialog.findChild<QLineEdit*>(field)->setText("secret pass");
            FindDialogButton(dialog, "OKBtn")->click();
        });
        Click(*form, "cbFixPwd");
        Click(*form, "bbBackup");
        QVERIFY(fs::exists(CopyIn(BackupDir()) + "/prefs.js.zip"));
        // Taken before after-backup.txt is written, so a match after the restore shows that the
        // profile was cleared first.
        auto expected = Tree(ProfileDir());
        expected.erase("parent.lock");
        // A second click turns the fixed password off, so the restore must ask for it.
        Click(*form, "cbFixPwd");
        WriteProfileFile("after-backup.txt", "new");

        TSeenDialog target, password;
        ClickInNextDialog(target, "btChoice1"); // "Continue", clearing the profile first
        ClickInNextDialog(password, "CancelBtn");
        // Cancelling the password leaves the profile as it was, including after-backup.txt.
        ShowsUntouched([&] { Click(*form, "bbRestore"); });
        QCOMPARE(password.Name, QString("PasswordDialog"));

        ClickInNextDialog(target, "btChoice1");
        QueueDialogAction([](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("edtPwd")->setText("secret pass");
            FindDialogButton(dialog, "OKBtn")->click();
        });
        Click(*form, "bbRestore");
        QCOMPARE(Tree(ProfileDir()), expected);
        form->close();
    }

    void moveLeavesTheOldFolderEmpty() {
        const auto before = Tree(ProfileDir());
        const std::string target = Below("moved");
        fs::create_directories(target);
        auto form = Start();
        // Three dialogs, answered in order: confirm the move, choose the target, then the success
        // message.
        QueueDialogClick("btCenter"); // yes, move
        AnswerFolderDialog(target);
        AnswerNextDialog(FSeen);
        Click(*form, "bbMove");
        QVERIFY(FSeen.Text.startsWith("Mail data successfully moved to:"));
        // The old folder still exists but holds nothing.
        QVERIFY(fs::is_directory(ProfileDir()) && fs::is_empty(ProfileDir()));
        QCOMPARE(Tree(target), before);
        QVERIFY(ProfilesIni().find("Path=" + target + "\n") != std::string::npos);
        QCOMPARE(FieldText(*form, "edMailDir"), QString::fromStdString(target));
        form->close();
    }

    void runningThunderbirdStopsTheRestore() {
        BackUp();
        WriteProfileFile("after-backup.txt", "new");
        fs::create_directories(Below("tb"));
        // The symlink makes /bin/sleep run under the name "thunderbird"; it sleeps for 30 seconds
        // unless it is killed.
        fs::create_symlink("/bin/sleep", Below("tb/thunderbird"));
        QProcess thunderbird;
        thunderbird.start(QString::fromStdString(Below("tb/thunderbird")), {"30"});
        QVERIFY(thunderbird.waitForStarted());
        auto form = Start();
        TSeenDialog target, closeRequest;
        ClickInNextDialog(target, "btChoice1");       // restore into the profile folder
        ClickInNextDialog(closeRequest, "btChoice0"); // "Continue" with Thunderbird open
        // The third dialog is the abort message recorded in FSeen.
        AnswerNextDialog(FSeen);
        ShowsUntouched([&] { Click(*form, "bbRestore"); });
        // Killed only after the check, so Thunderbird appears to run for the whole restore.
        thunderbird.kill();
        thunderbird.waitForFinished();
        QVERIFY(closeRequest.Text.startsWith("Please close the running Thunderbird application"));
        QCOMPARE(FSeen.Text, QString("Thunderbird is still running - restore aborted!"));
        form->close();
    }

    void badInputChangesNothing_data() {
        // Rows carry an index into BadInputs() rather than the case itself, so the column type is
        // a plain int.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < BadInputs().size(); ++i)
            QTest::newRow(BadInputs()[i].Name) << static_cast<int>(i);
    }

    void badInputChangesNothing() {
        QFETCH(int, index);
        const TBadInput& bad = BadInputs()[index];
        bad.Prepare(*this);
        auto form = Start();
        bad.Answer(*this);
        ShowsUntouched([&] { Click(*form, bad.Button); });
        QCOMPARE(FSeen.Text, Message(bad.Message(*this)));
        form->close();
    }

    void anotherProfileBringsItsJob() {
        // The window is already running when the work job is written; the job is read when the
        // profile is chosen.
        auto form = Start();
        {
            TUnicodeIniFile work =
                TUnicodeIniFile::CreateForWrite(BuTaskName(Startup().JobDir, "work"));
            work.WriteString("Global", "Compress", "0");
            work.WriteString("Global", "SyncMode", "1");
            work.UpdateFile();
        }
        // Row 0 of the list is "work", as the Items check below shows.
        AnswerNextDialog(FSeen, 0);
        Click(*form, "bbProfile");
        QCOMPARE(FSeen.Items, QStringList({"work", "Default user"}));
        QCOMPARE(FieldText(*form, "edMailProfile"), QString("work"));
        QVERIFY(form->findChild<QCheckBox*>("cbNoCompress")->isChecked());
        QVERIFY(form->findChild<QCheckBox*>("cbRecycle")->isEnabled());
        Click(*form, "bbBackup");
        // The work job turns compression off, so prefs.js is copied without being zipped.
        QVERIFY(fs::exists(BackupDir() + "/Drv" + WorkDir() + "/prefs.js"));
        TUnicodeIniFile info = TUnicodeIniFile::CreateForRead(BackupDir() + "/bu-profiles.ini");
        QCOMPARE(info.ReadString("work", "Path", ""), WorkDir());
        form->close();
    }

    void settingsAndJobSettingsAreKept() {
        {
            auto form = Start();
            auto* status = form->findChild<QComboBox*>("cbxStatus");
            status->setCurrentIndex(3);
            // setCurrentIndex does not emit activated, so it is emitted by hand; index 3 shows the
            // "reWait" box.
            emit status->activated(3);
            QVERIFY(form->findChild<QSpinBox*>("reWait")->isVisibleTo(form.get()));
            form->findChild<QSpinBox*>("reWait")->setValue(20);
            auto* encrypt = form->findChild<QGroupBox*>("gbEncrypt");
            encrypt->setChecked(true);
            emit encrypt->clicked(true);
            QueueDialogAction([](QDialog& dialog) {
                for (const char* field : {"edtPwd", "edtRepPwd"})
                    dialog.findChild<QLineEdit*>(field)->setText("secret pass");
                FindDialogButton(dialog, "OKBtn")->click();
            });
            Click(*form, "cbFixPwd");
            QVERIFY(form->findChild<QPushButton*>("btnCryptPassword")->isEnabled());
            // Blank lines and blanks around an item do not reach the list.
            QueueDialogAction([](QDialog& dialog) {
                dialog.findChild<QPlainTextEdit*>("meItems")->setPlainText(
                    "parent.lock\n\n *.tmp ");
                FindDialogButton(dialog, "btOk")->click();
            });
            Click(*form, "bbEditFiles");
            // Two items are left from "parent.lock", an empty line and " *.tmp ".
            QCOMPARE(form->findChild<QListWidget*>("lbExcludedFiles")->count(), 2);
            Click(*form, "bbQuit");
            // bbQuit hides the window and writes the settings and the job that are read below.
            QVERIFY(!form->isVisible());
        }
        TUnicodeIniFile job = TUnicodeIniFile::CreateForRead(BackupJob());
        QCOMPARE(job.ReadString("Global", "Encrypt", ""), std::string("1"));
        QCOMPARE(job.ReadString("Global", "FixPassword", ""), std::string("1"));
        QCOMPARE(DecryptPasswordText(BuildTextKey(), job.ReadString("Global", "Password", "")),
                 std::string("secret pass"));
        // The job joins the items with "|", while Mailvor.ini joins them with ",".
        QCOMPARE(job.ReadString("Dir000", "Filter", ""), std::string("parent.lock|*.tmp"));
        QCOMPARE(TUnicodeIniFile::CreateForRead(Below(".config/Tresorix6/Mailvor.ini"))
                     .ReadString("Config", "ExcludedFiles", ""),
                 std::string("parent.lock,*.tmp"));

        auto form = Start();
        QCOMPARE(form->findChild<QComboBox*>("cbxStatus")->currentIndex(), 3);
        QCOMPARE(form->findChild<QSpinBox*>("reWait")->value(), 20);
        QVERIFY(form->findChild<QGroupBox*>("gbEncrypt")->isChecked());
        QVERIFY(form->findChild<QPushButton*>("btnCryptPassword")->isEnabled());
        // The close box keeps the job as it was.
        Click(*form, "cbSync");
        // Closing with the close box keeps the job as it was, so the cbSync click never reaches
        // it.
        form->close();
        QCOMPARE(TUnicodeIniFile::CreateForRead(BackupJob()).ReadString("Global", "SyncMode", ""),
                 std::string("0"));
    }

    void hintInfoAndPlaceholder() {
        auto form = Start();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->findChild<QLineEdit*>("edDestDir")->setFocus();
        AnswerNextDialog(FSeen);
        // F11 shows the hint for the focused field, here the destination field.
        QTest::keyClick(form.get(), Qt::Key_F11);
        QTRY_COMPARE(FSeen.Text, QString("Backup directory"));

        AnswerNextDialog(FSeen);
        Click(*form, "bbInfo");
        QVERIFY(FSeen.Text.startsWith("Mailvor"));
        QVERIFY(FSeen.Text.contains("Part of program package:\ntresorix"));

        // Alternating days of a week, appended to the folder and written into the job.
        QueueDialogAction([](QDialog& dialog) {
            // "Other" brings up the tab whose "Alternating days:" item adds "%d#7%" with the
            // number 7.
            for (const char* item : {"Other", "Alternating days:"})
                ClickRadio(dialog, item);
            dialog.findChild<QSpinBox*>("edNumber")->setValue(7);
            FindDialogButton(dialog, "bbOk")->click();
        });
        Click(*form, "btnPlaceholder");
        QCOMPARE(FieldText(*form, "edDestDir"), QString::fromStdString(BackupDir() + "%d#7%"));
        // Quit writes the destination, placeholder included, into the job.
        Click(*form, "bbQuit");
        QCOMPARE(
            TUnicodeIniFile::CreateForRead(BackupJob()).ReadString("Global", "Destination", ""),
            BackupDir() + "%d#7%");
    }

    void profileFilesAreListed() {
        auto form = Start();
        QString listed;
        QueueDialogAction([&listed](QDialog& dialog) {
            listed = dialog.windowTitle() + "\n" +
                     dialog.findChild<QPlainTextEdit*>("meFiles")->toPlainText();
            dialog.reject();
        });
        Click(*form, "bbShowFiles");
        // The title names the profile shown in the window, followed by the file list.
        QVERIFY2(listed.startsWith("Mail profile: " + FieldText(*form, "edMailProfile") + "\n"),
                 qPrintable(listed));
        for (const char* name :
             {"  prefs.js\n", "  Mail/Local Folders/Inbox\n", "  calendar-data/local.sqlite\n"})
            QVERIFY2(listed.contains(name), qPrintable(listed));
        form->close();
    }
};

const std::vector<TestMailvorRuns::TBadInput>& TestMailvorRuns::BadInputs() {
    using T = TestMailvorRuns;
    // Queues one answer that records the next dialog into FSeen, which is then compared with the
    // expected message.
    const auto recordError = [](T& t) { AnswerNextDialog(t.FSeen); };
    // Built once, on the first call; each lambda gets the test object so it can use its private
    // helpers.
    static const std::vector<TBadInput> cases = {
        {"destination that cannot be created",
         [](T& t) {
             // "file" is a regular file, so a folder below it cannot be created.
             WriteBytes(t.Below("file"), "");
             t.WriteConfig(t.Below("file/backup"));
         },
         recordError, "bbBackup",
         [](const T& t) {
             return "Could not create directory:\r\n\"" + t.Below("file/backup") + "\"";
         }},
        {"job that cannot be written", [](T&) {},
         [](T& t) {
             // A directory in place of the job file makes saving the job fail.
             fs::create_directories(t.BackupJob());
             AnswerNextDialog(t.FSeen);
         },
         "bbBackup", [](const T& t) { return "Error saving task \"" + t.BackupJob() + "\"!"; }},
        {"backup folder without bu-profiles.ini",
         [](T& t) { fs::create_directories(t.BackupDir()); },
         [](T& t) { ClickInNextDialog(t.FSeen, "btClose"); }, "bbRestore",
         [](const T&) {
             return std::string("Could not find backup information for selected profile!\r\n"
                                "Select backup directory manually?");
         }},
        {"backup folder without Thunderbird data",
         [](T& t) {
             // The profile's copy exists but is empty, so no Thunderbird data is found.
             fs::create_directories(t.CopyIn(t.BackupDir()));
             WriteBytes(t.BackupDir() + "/bu-profiles.ini",
                        "[default-release]\nPath=" + t.ProfileDir() + "\n");
         },
         [](T& t) {
             AnswerNextDialog(t.FSeen);
             // An empty folder cancels the folder dialog.
             AnswerFolderDialog({});
         },
         "bbRestore",
         [](const T& t) {
             return "No Thunderbird data found in \"" + t.CopyIn(t.BackupDir()) + "\"!";
         }},
        {"engine that fails",
         [](T& t) {
             fs::create_directories(t.CopyIn(t.BackupDir()));
             WriteBytes(t.CopyIn(t.BackupDir()) + "/prefs.js", "old\n");
             WriteBytes(t.BackupDir() + "/bu-profiles.ini",
                        "[default-release]\nPath=" + t.ProfileDir() + "\n");
             // The engine fails only once the restore target has been chosen with btChoice1.
             t.UseEngine("exit 5");
         },
         [](T& t) {
             ClickInNextDialog(t.FSeen, "btChoice1");
             AnswerNextDialog(t.FSeen);
         },
         "bbRestore",
         [](const T&) {
             return std::string("Error reported by Tresorix: The backup was aborted by the user "
                                "or due to an error!");
         }},
    };
    return cases;
}

} // namespace tx

QTEST_MAIN(tx::TestMailvorRuns)
#include "test_mailvor_runs.moc"
