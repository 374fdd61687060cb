// The engine's job editor: fields saved and shown again, keys it does not own kept, jobs
// the engine would refuse never saved, a new job from the defaults, and jobs it saved run
// by the real engine in the storage form the window showed.

#include "engine/JobSpec.h"
#include "engine/editor/JobEditor.h"
#include "formats/PasswordText.h"
#include "foundation/IniFileUtils.h"
#include "tests/common/TempHome.h"
#include "tests/formats/PeerTools.h"
#include "tests/gui/mailvor/WindowDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace fs = std::filesystem;
using test::Quote;
using test::ReadBytes;
using test::Shell;
using test::WriteBytes;

namespace {

using TChanges = QList<QPair<QString, QVariant>>;

// Sets a control as a person would leave it.
void Set(QWidget& form, const QString& name, const QVariant& value) {
    // QVERIFY2 records a failure and returns from this helper only, so the calling test goes on
    // and fails at its end.
    QWidget* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // A combo box is set by index, not text, and a control of any other type is left as it is.
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        field->setText(value.toString());
    else if (auto* box = qobject_cast<QCheckBox*>(widget))
        box->setChecked(value.toBool());
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setChecked(value.toBool());
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(value.toInt());
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
}

// Returns the same QVariant type that Set takes, so round-trip tests compare values directly. An
// unknown name gives a null widget, every cast then fails, and the result is an invalid QVariant.
QVariant Value(QWidget& form, const QString& name) {
    QWidget* widget = form.findChild<QWidget*>(name);
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        return field->text();
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return box->isChecked();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return spin->value();
    return {};
}

void Click(QWidget& form, const char* name) {
    // Precondition: a button with this name exists in the form.
    form.findChild<QAbstractButton*>(name)->click();
}

// Answers the next message dialog and keeps its text.
void RecordMessage(QString& text) {
    // The text is captured by reference, so the QString must still exist when the dialog opens;
    // every caller declares it in the test body. Rejecting closes the dialog without accepting
    // anything.
    QueueDialogAction([&text](QDialog& dialog) {
        // A dialog without an stInfo label leaves the text unchanged, which the callers' contains
        // checks then report.
        if (auto* info = dialog.findChild<QLabel*>("stInfo"))
            text = info->text();
        dialog.reject();
    });
}

} // namespace

// Qt Test object: init and cleanup run around every private slot, and each _data slot feeds rows
// to the slot of the same name. Every test starts in a fresh temporary home holding the source
// tree and the job written by WriteJob.
class TestEngineEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;
    // Collects dialogs that a test left open; cleanup fails the test when any were collected.
    std::unique_ptr<test::TStrayDialogGuard> FStrayDialogs;

    std::string Below(const std::string& relative) const { return FHome->Below(relative); }
    // The job file, the source tree and the backup destination all sit below the temporary home.
    std::string Job() const { return Below("jobs/files.buj"); }
    std::string Source() const { return Below("data"); }
    std::string Dest() const { return Below("backup"); }

    // A job as the mail program writes it, with keys and a section of another program.
    void WriteJob() const {
        // Two Dir sections, and three DirFilter masks with Count 3, let unknownKeysSurvive see
        // sources swap and the mask list shrink.
        fs::create_directories(Below("jobs"));
        auto ini = TUnicodeIniFile::CreateForWrite(Job(), true);
        ini.WriteString("Global", "FtpBackup", "0");
        ini.WriteString("Global", "Destination", Dest());
        ini.WriteString("Global", "Note", "#Mail#");
        // The password is stored encrypted with the text key, and later tests compare it byte for
        // byte after saves.
        ini.WriteString("Global", "Password", EncryptPasswordText(BuildTextKey(), "old secret"));
        ini.WriteString("Global", "AllowJunctions", "0");
        ini.WriteString("Global", "Custom", "abc");
        ini.WriteString("Global", "DirCount", "2");
        ini.WriteString("Mail", "SMTP", "smtp.example.org");
        ini.WriteString("Extra", "Key", "Value");
        // Mask000 to Mask002, to be renumbered or removed when the masks change.
        for (int i = 0; i < 3; ++i)
            ini.WriteString("DirFilter", "Mask00" + std::to_string(i), "m" + std::to_string(i));
        ini.WriteString("DirFilter", "Count", "3");
        ini.WriteString("Dir000", "Source", Source());
        ini.WriteString("Dir000", "BackupMode", "1");
        ini.WriteString("Dir000", "ExtFilter", "*");
        ini.WriteString("Dir001", "Source", Source() + "/sub");
        ini.WriteString("Dir001", "BackupMode", "1");
        ini.WriteString("Dir001", "Attributes", "7");
        ini.UpdateFile();
    }

    void WriteTree() const {
        fs::create_directories(Source() + "/sub");
        // a.txt holds 5000 bytes and sub/b.txt one short line; the engine tests look for these
        // files in the backup.
        WriteBytes(Source() + "/a.txt", std::string(5000, 'a'));
        WriteBytes(Source() + "/sub/b.txt", "bee\n");
    }

    std::string Key(const char* section, const char* key) const {
        // Opens the job from disk on every call, so it always sees what the last Save wrote; an
        // absent key reads as <missing>.
        return TUnicodeIniFile::CreateForRead(Job()).ReadString(section, key, "<missing>");
    }

    // Each call builds a new editor that reads the job from disk, which is how tests check a
    // reopened job.
    std::unique_ptr<TJobEditor> Open() const { return std::make_unique<TJobEditor>(Job()); }

    void Change(QWidget& form, const TChanges& changes) const {
        for (const auto& [name, value] : changes)
            Set(form, name, value);
    }

    int RunEngine(std::string& output) const {
        // Runs the built engine binary on the job with stderr merged into the captured output, and
        // returns what Shell returns.
        return Shell(Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + Quote(Job()) + " 2>&1",
                     &output);
    }

private slots:
    // The temporary home must exist before the tree and the job are written into it.
    void init() {
        FHome = std::make_unique<test::TempHome>();
        FStrayDialogs = std::make_unique<test::TStrayDialogGuard>();
        WriteTree();
        WriteJob();
    }

    void cleanup() {
        // Checked before the guard and the home are destroyed: no stray dialog was left open, and
        // no queued dialog action went unused.
        QVERIFY2(FStrayDialogs->Closed.isEmpty(), qPrintable(FStrayDialogs->Closed.join("; ")));
        QCOMPARE(ClearDialogActions(), 0);
        FStrayDialogs.reset();
        FHome.reset();
    }

    void fieldsRoundTrip_data() {
        QTest::addColumn<TChanges>("changes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // Each row names the controls to change, the section and key the save must write, and the
        // text stored there.
        auto row = [](const char* name, TChanges changes, const char* section, const char* key,
                      const char* stored) {
            QTest::newRow(name) << changes << section << key << stored;
        };
        row("destination with placeholder", {{"edDestination", "/media/b/%date%"}}, "Global",
            "Destination", "/media/b/%date%");
        row("drive folder", {{"edDriveId", "Lw?"}}, "Global", "DriveId", "Lw?");
        row("layout", {{"cbxDestMode", 1}}, "Global", "DestMode", "1");
        row("compress", {{"cbCompress", true}}, "Global", "Compress", "1");
        row("zip", {{"cbCompressAsZip", true}}, "Global", "CompressAsZip", "1");
        row("types left uncompressed", {{"cbCompress", true}, {"edNoCompTypes", "jpg,zip"}},
            "Global", "NoCompTypes", "jpg,zip");
        row("one archive per folder", {{"cbCompressAsZip", true}, {"cbxZipArchive", 2}}, "Global",
            "ZipArchive", "2");
        row("archive name", {{"cbxZipArchive", 1}, {"edZipName", "all.zip"}}, "Global", "ZipName",
            "all.zip");
        // 64K is stored in bytes, as 64 × 1024 = 65536.
        row("split size in units", {{"cbxZipArchive", 1}, {"edZipSplitSize", "64K"}}, "Global",
            "ZipSplitSize", "65536");
        row("encrypted names", {{"cbZipEncryptNames", true}}, "Global", "ZipEncryptNames", "1");
        // The stored Encrypt value is not the combo index: index 1 stores 2.
        row("encryption mode", {{"gbEncrypt", true}, {"cbxEncrypt", 1}}, "Global", "Encrypt", "2");
        row("long log", {{"cbxLogFile", 2}}, "Global", "LogFile", "2");
        row("log name", {{"edLogName", "/var/tmp/%date%.log"}}, "Global", "LogName",
            "/var/tmp/%date%.log");
        row("sync", {{"cbSync", true}}, "Global", "SyncMode", "1");
        row("recycle bin", {{"cbSync", true}, {"cbRecycle", true}}, "Global", "UseRecycler", "1");
        row("no empty folders", {{"cbEmptyDirs", false}}, "Global", "EmptyDirs", "0");
        row("time tolerance", {{"seTimespan", 7}}, "Global", "Timespan", "7");
        row("daylight saving", {{"cbIgnoreDst", false}}, "Global", "IgnoreDst", "0");
        row("mail after errors", {{"cbxSendMail", 2}}, "Global", "SendMail", "2");
        row("log attached", {{"cbxAttachLog", 1}}, "Mail", "AttachLog", "1");
        row("log zipped", {{"cbxAsZip", 2}}, "Mail", "AsZip", "2");
        // Double quotes in the note are stored as #, and the reopened editor shows them as quotes
        // again.
        row("note with quotes", {{"edNote", "My \"files\""}}, "Global", "Note", "My #files#");
        // Comma-separated masks fill Mask000, Mask001 and so on in order, so *.old lands in
        // Mask001.
        row("masks of every source", {{"edDirMasks", "temp,*.old"}}, "DirFilter", "Mask001",
            "*.old");
        row("source folder", {{"edSource", "/srv/data"}}, "Dir000", "Source", "/srv/data");
        row("source volume", {{"edVolume", "Stick"}}, "Dir000", "Volume", "Stick");
        row("file filter", {{"cbxFilterMode", 1}, {"edFilter", "*.txt|*.doc"}}, "Dir000", "Filter",
            "*.txt|*.doc");
        row("regular file filter", {{"cbRegular", true}, {"edFilter", "\\.txt$"}}, "Dir000",
            "Regular", "1");
        row("types left out", {{"edTypes", "tmp,bak"}}, "Dir000", "Exclude", "tmp,bak");
        row("types taken only", {{"cbxBackupMode", 0}, {"edTypes", "txt"}}, "Dir000", "Include",
            "txt");
        row("folder masks", {{"edDirFilter", "tmp|old*"}}, "Dir000", "DirFilter", "tmp|old*");
        // A folder filter marked as a regular expression is stored with a leading #.
        row("regular folder filter", {{"edDirFilter", "^tmp"}, {"cbDirRegular", true}}, "Dir000",
            "DirFilter", "#^tmp");
        row("folders taken only", {{"cbxIncludeDirs", 1}}, "Dir000", "IncludeDirs", "1");
    }

    void fieldsRoundTrip() {
        QFETCH(TChanges, changes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        auto editor = Open();
        Change(*editor, changes);
        // Save must succeed. The key is then read from disk, and a new editor must show every
        // changed control exactly as it was set.
        QVERIFY(editor->Save());
        QCOMPARE(QString::fromStdString(Key(qPrintable(section), qPrintable(key))), stored);
        auto reopened = Open();
        for (const auto& [name, value] : changes)
            QCOMPARE(Value(*reopened, name), value);
    }

    // A sub-folder is chosen in the folder dialog and kept by its path below the source;
    // the check box of a source in the list switches it off.
    void listsRoundTrip() {
        auto editor = Open();
        test::AnswerFolderDialog(Source() + "/sub");
        // The chosen folder data/sub is kept relative to the source, as sub.
        Click(*editor, "bbAddSubDir");
        // An entry added straight to the list is saved as typed, as SubDir001.
        editor->findChild<QListWidget*>("lbSubDirs")->addItem("Mail/Inbox");
        // Unchecking the second source stores Enabled=0 in Dir001.
        editor->findChild<QListWidget*>("lvSources")->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(editor->Save());
        QCOMPARE(Key("Dir000", "SubDir000"), std::string("sub"));
        QCOMPARE(Key("Dir000", "SubDir001"), std::string("Mail/Inbox"));
        QCOMPARE(Key("Dir000", "SubCount"), std::string("2"));
        QCOMPARE(Key("Dir001", "Enabled"), std::string("0"));
        auto reopened = Open();
        QCOMPARE(reopened->findChild<QListWidget*>("lbSubDirs")->count(), 2);
        QCOMPARE(reopened->findChild<QListWidget*>("lvSources")->item(1)->checkState(),
                 Qt::Unchecked);
    }

    void subFolderOutsideTheSourceIsRefused() {
        auto editor = Open();
        // The destination lies outside the source tree, so adding it as a sub-folder must be
        // refused with a message.
        test::AnswerFolderDialog(Dest());
        QString shown;
        RecordMessage(shown);
        // The folder exists before the click, so the refusal comes from its place outside the
        // source and not from its absence.
        fs::create_directories(Dest());
        Click(*editor, "bbAddSubDir");
        QVERIFY2(shown.contains("is not a folder below the source"), qPrintable(shown));
        // The refused folder does not reach the list.
        QCOMPARE(editor->findChild<QListWidget*>("lbSubDirs")->count(), 0);
    }

    void placeholderButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("inserted");
        // Each row gives the button, the field it edits, the label of the radio button to pick,
        // and the placeholder that must be inserted.
        QTest::newRow("destination") << "btnPlaceholder"
                                     << "edDestination"
                                     << "Week of year (01 .. 53)"
                                     << "%week%";
        QTest::newRow("log name") << "btnLogPlaceholder"
                                  << "edLogName"
                                  << "Time (000000 .. 235959)"
                                  << "%time%";
    }

    void placeholderButtons() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, item);
        QFETCH(QString, inserted);
        auto editor = Open();
        auto* edit = editor->findChild<QLineEdit*>(field);
        // Preset text checks that the placeholder is appended after /b/ and does not replace it.
        edit->setText("/b/");
        QueueDialogAction([item](QDialog& dialog) {
            // Only a visible radio button with exactly this label is clicked, and then the dialog
            // is accepted.
            for (auto* radio : dialog.findChildren<QRadioButton*>())
                if (radio->isVisible() && radio->text() == item)
                    radio->click();
            dialog.accept();
        });
        editor->findChild<QPushButton*>(button)->click();
        QCOMPARE(edit->text(), "/b/" + inserted);
    }

    // Moving, removing and shrinking lists renumber what the editor owns; the rest stays
    // where it belongs, the stored password included (it is not encrypted anew).
    void unknownKeysSurvive() {
        const std::string password = Key("Global", "Password");
        auto editor = Open();
        // Moving the second source up swaps the Dir000 and Dir001 sections with all their keys,
        // Attributes and ExtFilter included.
        editor->findChild<QListWidget*>("lvSources")->setCurrentRow(1);
        Click(*editor, "bbSourceUp");
        // One mask replaces three: Count becomes 1, and the higher Mask keys are removed.
        Set(*editor, "edDirMasks", "only");
        QVERIFY(editor->Save());
        QCOMPARE(Key("Global", "Custom"), std::string("abc"));
        QCOMPARE(Key("Global", "AllowJunctions"), std::string("0"));
        QCOMPARE(Key("Global", "Password"), password);
        QCOMPARE(Key("Mail", "SMTP"), std::string("smtp.example.org"));
        QCOMPARE(Key("Extra", "Key"), std::string("Value"));
        QCOMPARE(Key("Dir000", "Source"), Source() + "/sub");
        QCOMPARE(Key("Dir000", "Attributes"), std::string("7"));
        QCOMPARE(Key("Dir001", "ExtFilter"), std::string("*"));
        QCOMPARE(Key("DirFilter", "Count"), std::string("1"));
        QCOMPARE(Key("DirFilter", "Mask001"), std::string("<missing>"));
        // The file stays UTF-16LE, shown both by the Unicode section and by the file's first two
        // bytes.
        QCOMPARE(Key("Unicode", "Encoding"), std::string("UTF-16LE"));
        QCOMPARE(ReadBytes(Job()).substr(0, 2), std::string("\xFF\xFE"));

        auto again = Open();
        // Removing a source here moves the remaining one back to Dir000 with its ExtFilter, lowers
        // DirCount to 1 and deletes the Dir001 section.
        Click(*again, "bbRemoveSource");
        QVERIFY(again->Save());
        QCOMPARE(Key("Global", "DirCount"), std::string("1"));
        QCOMPARE(Key("Dir000", "Source"), Source());
        QCOMPARE(Key("Dir000", "ExtFilter"), std::string("*"));
        QVERIFY(!TUnicodeIniFile::CreateForRead(Job()).SectionExists("Dir001"));
    }

    void invalidJobsAreNotSaved_data() {
        QTest::addColumn<TChanges>("changes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no destination")
            << TChanges{{"edDestination", ""}} << "No destination specified";
        QTest::newRow("relative source")
            << TChanges{{"edSource", "data"}} << "Invalid source directory";
        QTest::newRow("bad regular expression")
            << TChanges{{"edDirFilter", "(tmp"}, {"cbDirRegular", true}}
            << "Illegal regular expression";
        QTest::newRow("no types taken")
            << TChanges{{"cbxBackupMode", 0}, {"edTypes", ""}} << "No file types to back up";
        QTest::newRow("split size no number")
            << TChanges{{"edZipSplitSize", "12X"}} << "Invalid size";
        // 1K is a valid number, but it fails the zip archive check as a split size.
        QTest::newRow("split size too small")
            << TChanges{{"edZipSplitSize", "1K"}} << "Invalid zip archive settings";
    }

    void invalidJobsAreNotSaved() {
        QFETCH(TChanges, changes);
        QFETCH(QString, message);
        // The job's bytes must be identical before and after the refused save.
        const std::string before = ReadBytes(Job());
        auto editor = Open();
        Change(*editor, changes);
        QString shown;
        RecordMessage(shown);
        // The message answer is queued first, so Save can show its message and return false.
        QVERIFY(!editor->Save());
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY(ReadBytes(Job()) == before);
    }

    void closingAsksAboutChanges_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("answer"); // the button of the question; empty: none asked
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("saved");
        // The question appears only after a change: btLeft saves and btCenter discards, and both
        // let the window close; btClose keeps it open and unsaved.
        QTest::newRow("unchanged") << ""
                                   << "" << false << false;
        QTest::newRow("discard") << "/elsewhere"
                                 << "btCenter" << false << false;
        QTest::newRow("save") << "/elsewhere"
                              << "btLeft" << false << true;
        QTest::newRow("keep editing") << "/elsewhere"
                                      << "btClose" << true << false;
    }

    void closingAsksAboutChanges() {
        QFETCH(QString, destination);
        QFETCH(QString, answer);
        QFETCH(bool, open);
        QFETCH(bool, saved);
        const std::string before = ReadBytes(Job());
        auto editor = Open();
        // Shown so that close() acts on a visible window and isVisible afterwards tells whether it
        // closed.
        editor->show();
        if (!destination.isEmpty())
            Set(*editor, "edDestination", destination);
        // No click is queued for the unchanged row, because an unused queued action would fail
        // cleanup.
        if (!answer.isEmpty())
            QueueDialogClick(answer);
        editor->close();
        QCOMPARE(editor->isVisible(), open);
        QCOMPARE(ReadBytes(Job()) != before, saved);
        if (saved)
            QCOMPARE(Key("Global", "Destination"), std::string("/elsewhere"));
    }

    void restoreJobIsRefused() {
        // A job with only a Restore section is refused on opening, and OpenError gives the reason.
        auto ini = TUnicodeIniFile::CreateForWrite(Below("jobs/files.rsj"), true);
        ini.WriteString("Restore", "Source", Dest());
        ini.UpdateFile();
        TJobEditor editor(Below("jobs/files.rsj"));
        QVERIFY(QString::fromStdString(editor.OpenError()).contains("is not a backup task"));
    }

    // A job the user cannot read would be saved over with only the window's keys. As
    // root every file is readable: there the test runs again in a child as user nobody.
    void unreadableJobIsNeitherOpenedNorReplaced() {
        // Root can read a 0200 file, so the binary reruns only this slot as uid and gid 65534.
        // TMPDIR points its temporary home at a folder owned by that user, and the test passes
        // when the child exits with 0.
        if (::geteuid() == 0) {
            test::TempDir tmp;
            QCOMPARE(::chown(tmp.Path().c_str(), 65534, 65534), 0);
            std::string output;
            // /proc/self/exe gives this test binary's path for the rerun.
            const std::string self = fs::read_symlink("/proc/self/exe").string();
            int rc = Shell("TMPDIR=" + Quote(tmp.Path().string()) +
                               " setpriv --reuid=65534 --regid=65534 --clear-groups -- " +
                               Quote(self) + " unreadableJobIsNeitherOpenedNorReplaced 2>&1",
                           &output);
            QVERIFY2(rc == 0, output.c_str());
            return;
        }
        const std::string before = ReadBytes(Job());
        // Mode 0200 leaves the owner write-only: the job cannot be read, though it could still be
        // written.
        QCOMPARE(::chmod(Job().c_str(), 0200), 0);
        auto editor = Open();
        QVERIFY(QString::fromStdString(editor->OpenError()).contains("Error reading task"));
        QString shown;
        RecordMessage(shown);
        // Save is refused as well and shows the same read error, so the window's keys never
        // replace the file.
        QVERIFY(!editor->Save());
        QVERIFY2(shown.contains("Error reading task"), qPrintable(shown));
        // Readable again so that its bytes can be compared with the earlier copy.
        QCOMPARE(::chmod(Job().c_str(), 0600), 0);
        QVERIFY(ReadBytes(Job()) == before);
    }

    void newJobStartsFromDefaultsAndRuns() {
        // With the job removed, the editor starts a new job whose fields match a default
        // TBackupJobSpec and whose source list is empty.
        fs::remove(Job());
        auto editor = Open();
        const TBackupJobSpec defaults;
        QCOMPARE(Value(*editor, "edDriveId").toString().toStdString(), defaults.DriveId);
        QCOMPARE(Value(*editor, "edZipName").toString().toStdString(), defaults.ZipName);
        QCOMPARE(Value(*editor, "cbCompress").toBool(), defaults.Compress);
        QCOMPARE(Value(*editor, "cbEmptyDirs").toBool(), defaults.EmptyDirs);
        QCOMPARE(Value(*editor, "cbIgnoreDst").toBool(), defaults.IgnoreDst);
        QCOMPARE(Value(*editor, "seTimespan").toInt(), defaults.Timespan);
        QCOMPARE(Value(*editor, "cbxLogFile").toInt(), defaults.LogFile);
        QCOMPARE(editor->findChild<QListWidget*>("lvSources")->count(), 0);
        test::AnswerFolderDialog(Source());
        // One source added through the folder dialog and a destination are enough for Save to
        // accept the new job.
        Click(*editor, "bbAddSource");
        Set(*editor, "edDestination", QString::fromStdString(Dest()));
        QVERIFY(editor->Save());
        struct stat st {};
        QCOMPARE(::stat(Job().c_str(), &st), 0);
        // The new job is written with mode 0600, so only the owner can read and write it.
        QCOMPARE(st.st_mode & 0777, 0600u);
        std::string output;
        QCOMPARE(RunEngine(output), 0);
        QCOMPARE(ReadBytes(Dest() + "/Drv" + Source() + "/sub/b.txt"), std::string("bee\n"));
    }

    void engineRunsWhatTheWindowShowed_data() {
        QTest::addColumn<TChanges>("changes");
        QTest::addColumn<QString>("stored"); // below the drive folder of the source
        QTest::addColumn<QString>("check");  // a peer's command that must pass on it
        // %1 becomes the quoted backup file. The plain check compares it with data/a.txt, a path
        // relative to the home.
        QTest::newRow("plain") << TChanges{} << "a.txt"
                               << "cmp %1 data/a.txt";
        QTest::newRow("gzip") << TChanges{{"cbCompress", true}} << "a.txt.gz"
                              << "gzip -t %1";
        QTest::newRow("zip copy") << TChanges{{"cbCompress", true}, {"cbCompressAsZip", true}}
                                  << "a.txt.zip"
                                  << "unzip -t %1";
        // ZipArchive 2 with the name all.zip gives an archive per backed-up folder, and the sub
        // folder's archive must list exactly b.txt.
        QTest::newRow("archive per folder") << TChanges{{"cbCompress", true},
                                                        {"cbCompressAsZip", true},
                                                        {"cbxZipArchive", 2},
                                                        {"edZipName", "all.zip"}}
                                            << "sub/all.zip"
                                            << "unzip -Z1 %1 | grep -qx b.txt";
    }

    void engineRunsWhatTheWindowShowed() {
        QFETCH(TChanges, changes);
        QFETCH(QString, stored);
        QFETCH(QString, check);
        auto editor = Open();
        Change(*editor, changes);
        QVERIFY(editor->Save());
        std::string output;
        QCOMPARE(RunEngine(output), 0);
        const std::string file = Dest() + "/Drv" + Source() + "/" + stored.toStdString();
        QVERIFY2(fs::exists(file), output.c_str());
        const std::string command = check.arg(QString::fromStdString(Quote(file))).toStdString();
        // The check runs after cd into the home, so the relative data/a.txt in the plain row
        // resolves.
        QCOMPARE(Shell("cd " + Quote(FHome->Path().string()) + " && " + command), 0);
    }

    // One archive for the whole backup, encrypted with a fixed password typed in the
    // new-password dialog: the engine runs unattended and the archive needs the password.
    void encryptedArchiveWithFixedPassword() {
        auto editor = Open();
        // Archive mode 1 gives the single backup.zip checked below, and encryption combo index 2
        // is combined with the fixed password.
        Change(*editor, {{"cbCompress", true},
                         {"cbCompressAsZip", true},
                         {"cbxZipArchive", 1},
                         {"gbEncrypt", true},
                         {"cbxEncrypt", 2}});
        // Queued before clicking cbFixPwd, which opens the password dialog; both fields get the
        // same text so they match.
        QueueDialogAction([](QDialog& dialog) {
            for (const char* field : {"edtPwd", "edtRepPwd"})
                dialog.findChild<QLineEdit*>(field)->setText("correct horse 7");
            FindDialogButton(dialog, "OK")->click();
        });
        Click(*editor, "cbFixPwd");
        QVERIFY(Value(*editor, "cbFixPwd").toBool());
        QVERIFY(editor->Save());
        // Combo index 2 stores Encrypt 3, and the stored password decrypts with the text key to
        // exactly what was typed.
        QCOMPARE(Key("Global", "Encrypt"), std::string("3"));
        QCOMPARE(Key("Global", "FixPassword"), std::string("1"));
        QCOMPARE(DecryptPasswordText(BuildTextKey(), Key("Global", "Password")),
                 std::string("correct horse 7"));
        std::string output;
        // The engine is called directly here so that /force can be passed, which RunEngine does
        // not add.
        QCOMPARE(Shell(Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + Quote(Job()) +
                           " /force 2>&1",
                       &output),
                 0);
        const std::string archive = Quote(Dest() + "/backup.zip");
        // A wrong password must fail the archive test and the typed one must pass, showing that
        // the archive is encrypted with it.
        QVERIFY(Shell("7z t -p'wrong one' " + archive + " >/dev/null 2>&1") != 0);
        QCOMPARE(Shell("7z t -p'correct horse 7' " + archive), 0);
    }

    // Started on its own or by the engine's "/edit" (a job that does not exist yet too).
    void noDisplayGivesAMessage_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("editor") << "tresorix-edit JOB";
        QTest::newRow("engine /edit") << "tresorix JOB /edit";
    }
    void noDisplayGivesAMessage() {
        QFETCH(QString, command);
        std::string line = command.toStdString();
        // JOB is replaced by the path of a job that does not exist yet, files.buj.new.buj.
        line.replace(line.find("JOB"), 3, Quote(Job() + ".new.buj"));
        std::string output;
        // Without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM both programs must exit with code 6
        // and print a message containing needs a display.
        int rc = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                           Quote(std::string(TX_BIN_DIR)) + "/" + line + " 2>&1",
                       &output);
        QCOMPARE(rc, 6);
        QVERIFY2(output.find("needs a display") != std::string::npos, output.c_str());
    }
};

} // namespace tx

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tx::TestEngineEditor)
#include "test_engine_editor.moc"
