// The overwrite choice of the restore window ("Always", "Never", "Only older" with the
// tolerance and summer-time setting of its time-compare dialog) on a file the engine
// backed up, restored over an existing file with a set modification time.

#include "foundation/InitProg.h"
#include "restore/windows/RestoreMain.h"
#include "tests/common/TempHome.h"
#include "tests/gui/txrestore/RestoreWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace tx {

namespace fs = std::filesystem;

namespace {

// One case of the overwrite choice: the radio button, the time-compare dialog's tolerance and
// summer-time box, how the two file times differ, and whether the file in the destination must
// afterwards hold the restored bytes.
struct OverwriteRow {
    const char* name;
    const char* choice; // objectName of the radio button
    int tolerance;      // seconds, set in the time-compare dialog
    bool ignoreDst;
    int64_t storedNewerBy; // the stored file's time minus the existing file's
    bool replaced;
};

// The "Only older" rows sit on either side of each limit. With tolerance 2, a gap of 2 must keep
// the file and 3 must replace it. With the summer-time box set, 3600 and 3602 must still keep it
// and 3603 must replace it.
const OverwriteRow kRows[] = {
    {"always replaces a newer file", "rbAlways", 2, false, -5000, true},
    {"never keeps an older file", "rbNever", 2, false, 5000, false},
    {"older: within the tolerance is equal", "rbOlder", 2, false, 2, false},
    {"older: past the tolerance replaces", "rbOlder", 2, false, 3, true},
    {"older: a wider tolerance keeps", "rbOlder", 60, false, 59, false},
    {"older: past the wider tolerance replaces", "rbOlder", 60, false, 61, true},
    {"older: a newer existing file stays", "rbOlder", 2, false, -100, false},
    {"older: one hour counts without the summer-time setting", "rbOlder", 2, false, 3600, true},
    {"older: one hour is equal with the summer-time setting", "rbOlder", 2, true, 3600, false},
    {"older: one hour and the tolerance is still equal", "rbOlder", 2, true, 3602, false},
    {"older: past one hour and the tolerance replaces", "rbOlder", 2, true, 3603, true},
};

// Whole seconds of the modification time, or -1 when stat fails; -1 makes the test look for a
// stored copy that was not found.
int64_t MTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// Opens the time-compare dialog of the window and sets it as the row says.
void SetTimeCompare(QWidget& form, int tolerance, bool ignoreDst) {
    // Queued before the click below, because the click opens the dialog and this action is what
    // answers it.
    QueueDialogAction([tolerance, ignoreDst](QDialog& dialog) {
        dialog.findChild<QSpinBox*>("seTolerance")->setValue(tolerance);
        dialog.findChild<QCheckBox*>("cbIgnoreDst")->setChecked(ignoreDst);
        dialog.accept();
    });
    form.findChild<QPushButton*>("btTimeCompare")->click();
}

} // namespace

class TestTxRestoreOverwrite : public QObject {
    Q_OBJECT

private slots:
    // All rows run in one test against a single backup, so the engine backs up only once; each row
    // builds a fresh destination and a fresh window.
    void overwriteChoiceOnExistingFiles() {
        test::TempHome home;
        InitProgram({.ProgramName = "TxRestore", .SettingsPath = "Tresorix6/"});
        const std::string src = home.Below("src"), bk = home.Below("bk");
        test::WriteFile(src + "/a.txt", test::Text(5000, 1), 1700000000);
        QCOMPARE(test::EngineBackup(home.Below("jobs"), src, bk, "gzip"), 0);
        std::string stored;
        for (const auto& entry : fs::recursive_directory_iterator(bk))
            if (entry.path().filename() == "a.txt.gz")
                stored = entry.path().string();
        QVERIFY(!stored.empty());
        // Each row's existing file is timed against the stored copy's own time, not the source's,
        // so the differences are exactly those of the row.
        const int64_t storedTime = MTime(stored);
        for (const OverwriteRow& row : kRows) {
            const std::string out = home.Below("out");
            // Clearing the folder first stops a file restored by an earlier row from deciding this
            // row.
            fs::remove_all(out);
            test::WriteFile(out + "/a.txt", "existing", storedTime - row.storedNewerBy);
            TMainForm form({stored});
            form.show();
            // The choice is made before the time-compare settings and before the target, all ahead
            // of the click on btRestore.
            form.findChild<QRadioButton*>(row.choice)->setChecked(true);
            SetTimeCompare(form, row.tolerance, row.ignoreDst);
            form.findChild<QComboBox*>("cbTarget")->setEditText(QString::fromStdString(out));
            test::TSeen seen;
            test::Answer(seen, "OK");
            form.findChild<QPushButton*>("btRestore")->click();
            // Actions this row did not use are dropped, so they cannot answer a dialog of the next
            // row.
            ClearDialogActions();
            // A replaced file must also equal the source byte for byte, and a kept or replaced
            // file must still exist.
            const bool replaced = test::ReadBytes(out + "/a.txt") != "existing";
            QVERIFY2(replaced == row.replaced, row.name);
            if (replaced)
                QVERIFY2(test::ReadBytes(out + "/a.txt") == test::ReadBytes(src + "/a.txt"),
                         row.name);
            QVERIFY2(fs::exists(out + "/a.txt"), row.name);
        }
    }
};

} // namespace tx

QTEST_MAIN(tx::TestTxRestoreOverwrite)
#include "test_txrestore_overwrite.moc"
