// Faults of the destination and of the source while the window restores a whole
// directory of the engine's gzip copies: each file that fails is a line of the run's
// details and of its log, the other files are restored, a file the destination held is
// never replaced by part of its new version, nothing lands beside the destination, and
// the run does not end as a success.

#include "foundation/InitProg.h"
#include "restore/windows/RestoreMain.h"
#include "tests/common/TempHome.h"
#include "tests/common/Unprivileged.h"
#include "tests/gui/txrestore/RestoreWindowFixture.h"
#include "tests/platform/trash/MountedTmpfs.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <set>

namespace tx {

namespace fs = std::filesystem;

namespace {

// What the run showed: the texts of its dialogs and the lines behind "Details".
struct TRunSeen {
    QStringList Texts;
    QStringList Details;
};

// Answers every dialog of a run: a question with "Yes", the details of the errors are
// read, anything else is closed.
void AnswerRunDialogs(TRunSeen& seen) {
    for (int i = 0; i < 4; ++i)
        QueueDialogAction([&seen](QDialog& dialog) {
            seen.Texts << test::DialogText(dialog);
            if (auto* list = dialog.findChild<QListWidget*>("lbDetails"))
                for (int row = 0; row < list->count(); ++row)
                    seen.Details << list->item(row)->text();
            for (auto* button : dialog.findChildren<QAbstractButton*>())
                if (button->isVisible() && button->text().remove('&') == "Yes") {
                    button->click();
                    return;
                }
            dialog.accept();
        });
}

// The relative paths of the regular files below dir.
std::set<std::string> FilesBelow(const std::string& dir) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

// True when a head line of the details ("Error restoring ...: <path>") names name.
bool DetailsName(const QStringList& details, const std::string& name) {
    for (const QString& line : details)
        if (line.startsWith("Error") && line.contains(QString::fromStdString(name)))
            return true;
    return false;
}

// True when the log holds an error line ("  *** ") right after a line that names name.
bool LogNames(const std::string& logFile, const std::string& name) {
    const QStringList lines = QString::fromStdString(test::ReadBytes(logFile)).split('\n');
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].startsWith("  *** ") && lines[i - 1].contains(QString::fromStdString(name)))
            return true;
    return false;
}

} // namespace

class TestTxRestoreBadInput : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> FHome;
    std::string Src, Out;

private slots:
    void init() {
        FHome = std::make_unique<test::TempHome>();
        InitProgram({.ProgramName = "TxRestore", .SettingsPath = "Tresorix6/"});
        Src = FHome->Below("src");
        Out = FHome->Below("dest/out");
        test::WriteSampleTree(Src);
        // Does not compress: its restore needs 3 MiB of the destination.
        test::WriteFile(Src + "/big.bin", test::NoiseBytes(3 << 20, 5), 1700000400);
    }
    void cleanup() {
        ClearDialogActions();
        FHome.reset();
    }

    void faultIsAMessagePerFileAndTheRunGoesOn_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("destination without space") << "full";
        QTest::newRow("folder of the destination without permission") << "denied";
        QTest::newRow("source disappears during the run") << "vanish";
    }
    void faultIsAMessagePerFileAndTheRunGoesOn() {
        QFETCH(QString, fault);
        if (fault == "denied" && ::geteuid() == 0) {
            // Root writes into every folder: the user nobody sees the refusal.
            const QString self =
                QString("faultIsAMessagePerFileAndTheRunGoesOn:") + QTest::currentDataTag();
            QVERIFY(test::RunQtTestFunctionAsNobody(qPrintable(self)));
            return;
        }
        if (fault == "vanish") {
            // The run restores the large file first in its folder and takes a while over
            // it: the folder is listed by then, and the test pulls the others meanwhile.
            test::WriteFile(Src + "/many/0large.txt", test::Text(64 << 20, 9), 1700000500);
            for (int i = 0; i < 600; ++i)
                test::WriteFile(Src + "/many/f" + std::to_string(1000 + i) + ".txt",
                                test::Text(200, 10 + i), 1700000500);
        }
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, FHome->Below("bk"), "gzip"), 0);
        const std::string stored = test::StoredFolder(FHome->Below("bk"), "a.txt");
        // The files the fault must leave out, and the destination's own files that must
        // stay as they are.
        std::set<std::string> failing;
        std::map<std::string, std::string> own;
        std::unique_ptr<test::MountedTmpfs> disk;
        fs::create_directories(Out);
        if (fault == "full") {
            disk = std::make_unique<test::MountedTmpfs>(Out, "size=1m");
            QVERIFY2(disk->Mounted(), std::strerror(disk->Error()));
            failing = {"big.bin"};
            own = {{"big.bin", "the user's own big.bin"}};
        }
        if (fault == "denied") {
            failing = {"sub/c.txt", "sub/deeper"};
            own = {{"sub/c.txt", "the user's own c.txt"}};
        }
        for (const auto& [name, bytes] : own)
            test::WriteFile(Out + "/" + name, bytes, 1600000000);
        if (fault == "denied")
            QCOMPARE(::chmod((Out + "/sub").c_str(), 0555), 0);

        auto form =
            std::make_unique<TMainForm>(std::vector<std::string>{"/dir", "/path:" + stored});
        form->show();
        form->findChild<QComboBox*>("cbTarget")->setEditText(QString::fromStdString(Out));
        form->findChild<QRadioButton*>("rbAlways")->setChecked(true); // replace the user's files
        std::set<std::string> pulled; // stored files removed during the run
        QTimer poll;
        if (fault == "vanish") {
            auto* file = form->findChild<QLabel*>("laFile");
            connect(&poll, &QTimer::timeout, [&, file] {
                // While the run restores the large file of the folder "many", the copies
                // it has not come to yet go.
                if (!pulled.empty() || !file->text().contains("0large"))
                    return;
                for (const std::string& copy : FilesBelow(stored + "/many")) {
                    const std::string name = "many/" + fs::path(copy).replace_extension().string();
                    if (!name.starts_with("many/0large") && fs::remove(stored + "/" + name + ".gz"))
                        pulled.insert(name);
                }
            });
            poll.start(0);
        }
        TRunSeen seen;
        AnswerRunDialogs(seen);
        form->findChild<QPushButton*>("btRestore")->click();
        poll.stop();
        if (fault == "vanish") {
            QVERIFY2(pulled.size() > 10, "the run ended before the sources were pulled");
            failing = pulled;
        }
        if (fault == "denied")
            ::chmod((Out + "/sub").c_str(), 0755);

        const QString all = seen.Texts.join(" | ");
        QVERIFY2(!seen.Details.isEmpty(), qPrintable("no details of errors: " + all));
        QVERIFY2(seen.Texts.last().contains("error"), qPrintable(all));
        for (const std::string& name : FilesBelow(Src)) {
            const bool failed =
                failing.count(name) || failing.count(fs::path(name).parent_path().string());
            const std::string restored = Out + "/" + name;
            if (!failed) {
                QVERIFY2(test::ReadBytes(restored) == test::ReadBytes(Src + "/" + name),
                         name.c_str());
                continue;
            }
            // A source pulled away while its restore had begun may still come back whole.
            if (fault == "vanish" && test::ReadBytes(restored) == test::ReadBytes(Src + "/" + name))
                continue;
            if (own.count(name))
                QCOMPARE(test::ReadBytes(restored), own[name]);
            else
                QVERIFY2(!fs::exists(restored), name.c_str());
        }
        for (const std::string& name : failing) {
            if (fault == "vanish" && fs::exists(Out + "/" + name))
                continue;
            QVERIFY2(DetailsName(seen.Details, name),
                     qPrintable(QString::fromStdString(name) + ": " + seen.Details.join('\n')));
            QVERIFY2(LogNames(form->LogFile(), name), name.c_str());
        }
        std::set<std::string> expected;
        for (const std::string& name : FilesBelow(Src))
            if (fs::exists(Out + "/" + name))
                expected.insert(name);
        QCOMPARE(FilesBelow(Out), expected); // no part of a file is left behind
        QCOMPARE(FilesBelow(FHome->Below("dest")).size(), expected.size());
    }
};

} // namespace tx

QTEST_MAIN(tx::TestTxRestoreBadInput)
#include "test_txrestore_badinput.moc"
