// The restore window driving real restores of backups the engine wrote: selected files,
// a whole directory, the newest files of a schedule, a split AES archive in zip mode,
// and pause and stop inside a large file.

#include "foundation/InitProg.h"
#include "restore/windows/RestoreMain.h"
#include "tests/common/TempHome.h"
#include "tests/gui/txrestore/RestoreWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <set>

namespace tx {

using test::Answer;
using test::StoredFolder;
using test::TSeen;
namespace fs = std::filesystem;

namespace {

void Click(QWidget& form, const char* name) {
    QPushButton* button = form.findChild<QPushButton*>(name);
    QVERIFY2(button, name);
    button->click();
}

void SetTarget(QWidget& form, const std::string& target) {
    form.findChild<QComboBox*>("cbTarget")->setEditText(QString::fromStdString(target));
}

} // namespace

class TestTxRestore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> FHome;
    std::string Src, Bk, Out;

    std::unique_ptr<TMainForm> Open(const std::vector<std::string>& arguments) {
        auto form = std::make_unique<TMainForm>(arguments);
        form->show();
        QTest::qWait(50);
        return form;
    }

private slots:
    void init() {
        FHome = std::make_unique<test::TempHome>();
        InitProgram({.ProgramName = "TxRestore", .SettingsPath = "Tresorix6/"});
        Src = FHome->Below("src");
        Bk = FHome->Below("bk");
        Out = FHome->Below("out");
        test::WriteSampleTree(Src);
    }
    void cleanup() {
        ClearDialogActions();
        FHome.reset();
    }

    void restoresSelectedFilesMarkedOnTheCommandLine() {
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, Bk, "gzip"), 0);
        const std::string stored = StoredFolder(Bk, "a.txt");
        QVERIFY(!stored.empty());
        fs::create_directories(Out);
        auto form = Open({stored + "/a.txt.gz", "/elsewhere/b.doc.gz"});
        QCOMPARE(form->Folder(), stored);
        QCOMPARE(form->SelectedNames(), (std::vector<std::string>{"a.txt.gz", "b.doc.gz"}));
        SetTarget(*form, Out);
        TSeen seen;
        Answer(seen, "OK");
        Click(*form, "btRestore");
        QCOMPARE(seen.Texts.size(), 1);
        QVERIFY2(seen.Texts[0].contains("2 of 2 files restored"), qPrintable(seen.Texts[0]));
        QCOMPARE(test::ReadBytes(Out + "/a.txt"), test::ReadBytes(Src + "/a.txt"));
        QCOMPARE(test::ReadBytes(Out + "/b.doc"), test::ReadBytes(Src + "/b.doc"));
        QVERIFY(!fs::exists(Out + "/c.txt"));
        QVERIFY(fs::exists(form->LogFile()));
    }

    void restoresAWholeDirectoryIntoANewFolder() {
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, Bk, "gzip"), 0);
        const std::string stored = StoredFolder(Bk, "a.txt");
        auto form = Open({"/dir", "/path:" + stored});
        QCOMPARE(form->Folder(), stored);
        QVERIFY(form->findChild<QCheckBox*>("cbGz")->isChecked());
        SetTarget(*form, Out);
        TSeen seen;
        Answer(seen, "Yes"); // create the destination
        Answer(seen, "OK");
        Click(*form, "btRestore");
        QCOMPARE(seen.Texts.size(), 2);
        QVERIFY(seen.Texts[0].contains("create?"));
        QVERIFY2(seen.Texts[1].contains("4 of 4 files restored"), qPrintable(seen.Texts[1]));
        QVERIFY(test::SameTree(Src, Out));
    }

    void restoresTheNewestFilesOfASchedule() {
        const std::string root = FHome->Below("sched");
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, root + "/BD1", "gzip"), 0);
        test::WriteFile(Src + "/a.txt", test::Text(6000, 9), 1700500000);
        test::WriteFile(Src + "/e.txt", test::Text(100, 10), 1700500000);
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, root + "/BD2", "gzip"), 0);
        const std::string relative =
            fs::relative(StoredFolder(root + "/BD2", "a.txt"), root + "/BD2").string();
        fs::create_directories(Out);
        auto form = Open({"/sched", "/path:" + root});
        form->findChild<QCheckBox*>("cbGz")->setChecked(true);
        SetTarget(*form, Out);
        TSeen seen;
        Answer(seen, "Yes"); // start the restore of what was found
        Answer(seen, "OK");
        Click(*form, "btRestore");
        QCOMPARE(seen.Texts.size(), 2);
        QVERIFY2(seen.Texts[0].contains("5 files found"), qPrintable(seen.Texts[0]));
        QVERIFY(test::SameTree(Src, Out + "/" + relative));
    }

    void restoresFromASplitAesArchiveWithThePassword() {
        test::WriteFile(Src + "/photo.bin", test::NoiseBytes(300000, 5), 1700000400);
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, Bk, "zip", "Secret", 100000), 0);
        const std::string archive = StoredFolder(Bk, "backup") + "/backup.zip";
        QVERIFY(fs::exists(archive));
        QVERIFY(fs::exists(ChangeExt(archive, ".z01")));
        std::string peer;
        QCOMPARE(test::Shell("7z t -pSecret " + test::Quote(archive) + " </dev/null", &peer), 0);
        auto form = Open({archive});
        QVERIFY(form->ZipMode());
        QVERIFY(form->ZipList().Count() > 5);
        // Unmark c.txt in its folder: the folder and the top show "partly".
        auto* tree = form->findChild<QTreeView*>("tvFiles");
        auto* files = form->findChild<QTableView*>("lvFiles");
        tree->expandAll();
        QModelIndex sub;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
            if (i.data().toString().startsWith("sub "))
                sub = i;
        QVERIFY(sub.isValid());
        tree->setCurrentIndex(sub);
        QCOMPARE(files->model()->rowCount(), 1);
        files->model()->setData(files->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(sub.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        QCOMPARE(tree->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
                 int(Qt::PartiallyChecked));
        fs::create_directories(Out);
        SetTarget(*form, Out);
        TSeen seen;
        Answer(seen, "OK", "Secret");
        Answer(seen, "OK");
        Click(*form, "btRestore");
        QVERIFY2(seen.Texts.size() == 2, qPrintable(seen.Texts.join(" | ")));
        QVERIFY(seen.Texts[0].contains("requires a password"));
        QVERIFY2(seen.Texts[1].contains("4 files copied"), qPrintable(seen.Texts[1]));
        const std::string restored = StoredFolder(Out, "a.txt");
        QVERIFY(!restored.empty());
        fs::remove(Src + "/sub/c.txt");
        QVERIFY(test::SameTree(Src, restored));
    }

    void pauseHoldsAndStopLeavesNoPartialFile() {
        // Two gzip copies of the engine; the pause comes once the large one is being
        // restored over the user's older copy of it. The large one compresses, so the worker
        // inflates it (stored blocks would be copied in a blink). The test waits on what the
        // window shows, not on a time; a machine that restores the whole file before the
        // window is served again gets another try.
        test::WriteFile(Src + "/big.bin", test::Text(size_t(64) << 20, 7), 1700000000);
        QCOMPARE(test::EngineBackup(FHome->Below("jobs"), Src, Bk, "gzip"), 0);
        const std::string stored = StoredFolder(Bk, "big.bin");
        const std::string older = "the user's older big.bin";
        TPausedRun run;
        for (int attempt = 0; attempt < 3 && !run.Held; ++attempt) {
            fs::remove_all(Out);
            test::WriteFile(Out + "/big.bin", older, 1600000000);
            run = PauseAndStop({stored + "/a.txt.gz", "big.bin.gz"}, "big.bin", Out + "/big.bin");
        }
        QVERIFY(run.Held);
        QVERIFY2(
            run.Before >= 0 && run.After >= run.Before && run.After <= run.Before + 1,
            qPrintable(QString("progress %1 -> %2 while paused").arg(run.Before).arg(run.After)));
        QCOMPARE(run.WhilePaused, older);
        QCOMPARE(test::ReadBytes(Out + "/big.bin"), older);
        std::set<std::string> left; // no temporary file is left
        for (const auto& entry : fs::directory_iterator(Out))
            left.insert(entry.path().filename().string());
        QCOMPARE(left, (std::set<std::string>{"a.txt", "big.bin"}));
        QCOMPARE(test::ReadBytes(Out + "/a.txt"), test::ReadBytes(Src + "/a.txt"));
    }

    void manySmallFilesPauseAndStopBetweenFiles() {
        // Selected stored files restored one after the other, each one done before the
        // run would look at the window while it waits for the file.
        const std::string stored = FHome->Below("many");
        std::vector<std::string> arguments;
        for (int i = 0; i < 1500; ++i) {
            const std::string name = "f" + std::to_string(10000 + i) + ".txt";
            test::WriteFile(stored + "/" + name, "small file", 1700000000);
            arguments.push_back(i == 0 ? stored + "/" + name : name);
        }
        fs::create_directories(Out);
        auto form = Open(arguments);
        SetTarget(*form, Out);
        auto count = [&] {
            return std::distance(fs::directory_iterator(Out), fs::directory_iterator());
        };
        bool paused = false;
        bool held = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (paused || count() == 0)
                return;
            Click(*form, "btPause");
            paused = true;
            // The file under way when the pause came may still land (slowly on a busy
            // machine); no other may start.
            const auto atPause = count();
            QTimer::singleShot(500, [&, atPause] {
                held = count() <= atPause + 1;
                Click(*form, "btRestore"); // Stop
            });
        });
        poll.start(0);
        TSeen seen;
        Answer(seen, "OK");
        Answer(seen, "OK");
        Click(*form, "btRestore");
        QVERIFY(paused);
        QVERIFY(held);
        QVERIFY(!form->Running());
        QVERIFY(count() < 1500);
        for (const auto& entry : fs::directory_iterator(Out)) // whole files only
            QCOMPARE(test::ReadBytes(entry.path().string()), std::string("small file"));
    }

private:
    struct TPausedRun {
        bool Held = false; // the run still going two seconds into the pause
        int Before = -1;   // the progress shown once paused, and a second later
        int After = -1;
        std::string WhilePaused; // the destination file's bytes while paused
    };

    // Restores the arguments over a target with "Always", pauses once the window shows
    // the file named `large` under way, looks at the progress and at `watched` while the
    // pause holds, then stops the run.
    TPausedRun PauseAndStop(const std::vector<std::string>& arguments, const QString& large,
                            const std::string& watched) {
        TPausedRun result;
        auto form = Open(arguments);
        form->findChild<QRadioButton*>("rbAlways")->setChecked(true);
        SetTarget(*form, Out);
        auto* bar = form->findChild<QProgressBar*>("pbFile");
        auto* file = form->findChild<QLabel*>("laFile");
        auto shown = [bar] {
            QCoreApplication::sendPostedEvents(bar, QEvent::MetaCall);
            return bar->value();
        };
        bool paused = false;
        connect(bar, &QProgressBar::valueChanged, form.get(), [&](int value) {
            if (paused || value == 0 || value == 100 || !form->Running() ||
                !file->text().contains(large))
                return;
            Click(*form, "btPause");
            paused = true;
            // Once the pause is given, the piece of the file under way may still land (half
            // a MiB, under one percent of the file); after it the progress stands still.
            QTimer::singleShot(1000, form.get(), [&] {
                result.Before = shown();
                QTimer::singleShot(1000, form.get(), [&] {
                    result.After = shown();
                    result.WhilePaused = test::ReadBytes(watched);
                    result.Held = form->Running();
                    if (form->Running())
                        Click(*form, "btRestore"); // Stop
                });
            });
        });
        TSeen seen;
        Answer(seen, "OK");
        Answer(seen, "OK");
        Click(*form, "btRestore");
        ClearDialogActions();
        return result;
    }

    static std::string ChangeExt(const std::string& path, const std::string& ext) {
        return fs::path(path).replace_extension(ext).string();
    }
};

} // namespace tx

QTEST_MAIN(tx::TestTxRestore)
#include "test_txrestore.moc"
