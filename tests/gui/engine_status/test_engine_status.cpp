// The engine's status window over real runs of the engine: progress that moves, Stop
// inside a large file, how each prompt option ends the window, and the on-top option.

#include "engine/Engine.h"
#include "engine/status/StatusRun.h"
#include "engine/status/StatusWindow.h"
#include "foundation/IniFileUtils.h"
#include "tests/common/TempHome.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace tx {

namespace fs = std::filesystem;

namespace {

using TForm = QMap<QString, QString>;

// Bytes no compressor can shrink, made fast enough for hundreds of megabytes
// (xorshift64*).
void WriteNoise(const std::string& path, int64_t bytes, uint64_t seed) {
    // Makes the parent folders first, so a path such as data/d2/f17 can be written without the
    // caller creating d2.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    // One block of 2^17 words (1 MiB) is refilled on each pass, so 400 MiB takes 400 passes
    // through the outer loop.
    std::vector<uint64_t> block(1 << 17);
    // Setting the low bit keeps the state from being zero, because xorshift on a zero state stays
    // zero and would write nothing but zero bytes; seed 0 becomes 1 here.
    uint64_t x = seed | 1;
    for (int64_t left = bytes; left > 0;) {
        for (auto& word : block) {
            x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
            word = x * 0x2545F4914F6CDD1DULL;
        }
        // The last pass writes only what is left: for 1.5 MiB the first pass writes the whole 1
        // MiB block and the second writes 0.5 MiB of it.
        auto count = std::min<int64_t>(left, int64_t(block.size() * sizeof(uint64_t)));
        out.write(reinterpret_cast<const char*>(block.data()), count);
        left -= count;
    }
}

// Gives a marker such as "<no lblSummary>" instead of dereferencing null, so a missing label shows
// up in the failure message of the comparison.
QString Text(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

} // namespace

// Each test function and data row gets a fresh temporary home from init, and every path below is
// built from it, so runs cannot see each other's jobs, backups or logs.
class TestEngineStatus : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;

    // The job file, source folder, destination and log all sit under the temporary home; the job
    // points the engine at Dest() and Log().
    std::string Below(const std::string& rel) const { return FHome->Below(rel); }
    std::string Job() const { return Below("jobs/files.buj"); }
    std::string Source() const { return Below("data"); }
    std::string Dest() const { return Below("backup"); }
    std::string Log() const { return Below("files.log"); }

    // A backup job of the source, in gzip copies unless 'form' says otherwise.
    void WriteJob(const std::string& source, const TForm& form = {}) const {
        fs::create_directories(Below("jobs"));
        // The fixed keys go first and the form entries after them in the same "Global" section, so
        // a form value such as CompressAsZip "1" replaces the default "0".
        auto ini = TUnicodeIniFile::CreateForWrite(Job(), true);
        const std::pair<const char*, std::string> keys[] = {
            {"Destination", Dest()}, {"DriveId", ""},  {"Compress", "1"},  {"CompressAsZip", "0"},
            {"NoCompTypes", ""},     {"LogFile", "1"}, {"LogName", Log()}, {"DirCount", "1"}};
        for (const auto& [key, value] : keys)
            ini.WriteString("Global", key, value);
        for (auto it = form.begin(); it != form.end(); ++it)
            ini.WriteString("Global", it.key().toStdString(), it.value().toStdString());
        // A single directory entry Dir000, matching DirCount "1", backs up the given source.
        ini.WriteString("Dir000", "Enabled", "1");
        ini.WriteString("Dir000", "Source", source);
        ini.WriteString("Dir000", "BackupMode", "1");
        ini.UpdateFile();
    }

    std::unique_ptr<TStatusRun> Start(const QStringList& options) const {
        // Every run gets the job file and "/force", and the test's own options follow them.
        std::vector<std::string> args{Job(), "/force"};
        for (const auto& option : options)
            args.push_back(option.toStdString());
        auto run = std::make_unique<TStatusRun>(args);
        // The run is returned still going; callers either poll it or wait with Ended.
        run->Start();
        return run;
    }

    // Waits for the run (not the window) to end.
    static bool Ended(TStatusRun& run) {
        // qWaitFor keeps the event loop turning while it waits, so the window and the run's
        // signals are still processed; it gives false after 60 seconds.
        return QTest::qWaitFor([&] { return !run.Running(); }, 60000);
    }

    std::vector<fs::path> StoredFiles() const {
        std::vector<fs::path> files;
        // Gives an empty list when the destination was never created, as after a stopped run.
        if (fs::exists(Dest()))
            for (const auto& entry : fs::recursive_directory_iterator(Dest()))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        return files;
    }

private slots:
    // Runs before every test function and every data row, so each row starts with an empty source
    // folder.
    void init() {
        FHome = std::make_unique<test::TempHome>();
        fs::create_directories(Source());
    }
    void cleanup() { FHome.reset(); }

    void progressMovesDuringTheRun_data() {
        QTest::addColumn<TForm>("form");
        QTest::newRow("gzip copies") << TForm{};
        QTest::newRow("one archive")
            << TForm{{"CompressAsZip", "1"}, {"ZipArchive", "1"}, {"ZipName", "all.zip"}};
        QTest::newRow("folder archives")
            << TForm{{"CompressAsZip", "1"}, {"ZipArchive", "2"}, {"ZipName", "folder.zip"}};
    }

    // 24 files of 1 MiB spread over d0, d1 and d2 by i % 3, each with its own seed 1 to 24, so no
    // two files are alike and compression cannot shrink them.
    void progressMovesDuringTheRun() {
        QFETCH(TForm, form);
        for (int i = 0; i < 24; ++i)
            WriteNoise(Source() + "/d" + std::to_string(i % 3) + "/f" + std::to_string(i), 1 << 20,
                       i + 1);
        WriteJob(Source(), form);
        auto run = Start({"/prompt:wait"});
        std::vector<TRunSnapshot> seen;
        // Polls every 2 ms and keeps a snapshot only when BytesDone changed, so seen holds one
        // entry per distinct byte count.
        while (run->Running()) {
            TRunSnapshot s = run->Progress().Snapshot();
            if (seen.empty() || s.BytesDone != seen.back().BytesDone)
                seen.push_back(s);
            QTest::qWait(2);
        }
        // Three or more distinct readings show the progress moved during the run instead of
        // jumping straight from start to end.
        QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
        // Bytes must rise strictly between kept snapshots, while the file count may stay the same
        // when two readings fall inside one file.
        for (size_t i = 1; i < seen.size(); ++i) {
            QVERIFY(seen[i].BytesDone > seen[i - 1].BytesDone);
            QVERIFY(seen[i].FilesDone >= seen[i - 1].FilesDone);
        }
        TRunSnapshot last = run->Progress().Snapshot();
        QCOMPARE(last.ExitCode, int(exOk));
        QCOMPARE(last.FilesTotal, 24);
        QCOMPARE(last.FilesDone, 24);
        // 24 << 20 is 24 MiB (25,165,824 bytes), the sum of the 24 one-MiB files.
        QCOMPARE(last.BytesDone, int64_t(24) << 20);
        QWidget* window = run->Window();
        QCOMPARE(window->findChild<QProgressBar*>("pbProgress")->value(), 1000);
        QVERIFY2(Text(window, "lblFiles").startsWith("24 of 24"),
                 qPrintable(Text(window, "lblFiles")));
        QCOMPARE(Text(window, "lblSummary"), QString("24 files copied, 0 unchanged, 0 errors"));
        QString opened;
        // The opener is replaced, so clicking the Log button records the path instead of opening a
        // viewer; returning true reports the open as done.
        run->Window()->SetLogOpener([&](const QString& path) {
            opened = path;
            return true;
        });
        auto* log = window->findChild<QPushButton*>("btLog");
        QVERIFY(log->isEnabled());
        log->click();
        QCOMPARE(opened.toStdString(), Log());
    }

    // Five 1000-byte files are backed up quietly first, so the destination holds copies to
    // restore.
    void restoreCountsItsFiles() {
        for (int i = 0; i < 5; ++i)
            test::WriteBytes(Source() + "/f" + std::to_string(i), std::string(1000, 'x'));
        WriteJob(Source());
        QVERIFY(Ended(*Start({"/prompt:quiet"})));
        // The restore job is written by hand: it reads from the backup destination, unpacks into
        // "restored" and logs to the same log file.
        auto ini = TUnicodeIniFile::CreateForWrite(Below("jobs/files.rsj"), true);
        ini.WriteString("Restore", "Source", Dest());
        ini.WriteString("Restore", "DestDir", Below("restored"));
        ini.WriteInteger("Restore", "UnCompress", 1);
        ini.WriteInteger("Restore", "LogFile", 1);
        ini.WriteString("Restore", "LogName", Log());
        ini.UpdateFile();
        // Built directly instead of through Start, because Start always passes the backup job and
        // "/force".
        TStatusRun run({Below("jobs/files.rsj"), "/prompt:wait"});
        run.Start();
        QVERIFY(Ended(run));
        TRunSnapshot s = run.Progress().Snapshot();
        QCOMPARE(s.ExitCode, int(exOk));
        QVERIFY(s.Restore);
        QCOMPARE(s.FilesDone, 5);
        QCOMPARE(Text(run.Window(), "lblSummary"), QString("5 files processed, 0 errors"));
    }

    void stopEndsTheRunInsideALargeFile() {
        // 400 MiB of noise keeps the run inside this one file long enough for Stop to land
        // mid-copy.
        const int64_t size = int64_t(400) << 20;
        WriteNoise(Source() + "/large.bin", size, 7);
        WriteJob(Source());
        auto run = Start({"/prompt:wait"});
        // Waits until bytes move or the run has already ended; the Running check that follows
        // tells the two apart, failing if the file was done before Stop could be clicked.
        QVERIFY(QTest::qWaitFor(
            [&] {
                TRunSnapshot s = run->Progress().Snapshot();
                return s.BytesDone > 0 || !run->Running();
            },
            30000));
        QVERIFY(run->Running());
        run->Window()->findChild<QPushButton*>("btStop")->click();
        QVERIFY(Ended(*run));
        TRunSnapshot s = run->Progress().Snapshot();
        QCOMPARE(s.ExitCode, int(exAborted));
        // Fewer bytes than the file size show the run stopped partway through the file, not after
        // reading it.
        QVERIFY2(s.BytesDone < size, "the stop came after the whole file was read");
        // Neither the copy under its name, nor a temporary, nor a record of the run.
        QVERIFY2(StoredFiles().empty(), qPrintable(QString::number(StoredFiles().size())));
        std::ifstream in(Log());
        std::string log((std::istreambuf_iterator<char>(in)), {});
        QVERIFY2(log.find("The backup was aborted by the user") != std::string::npos, log.c_str());
        // With /prompt:wait the window stays open after a stop and shows the stopped phase.
        QVERIFY(run->Window()->isVisible());
        QCOMPARE(Text(run->Window(), "lblPhase"), QString("Stopped before the end"));
    }

    void promptOptionsEndTheWindow_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("shownWhileRunning");
        QTest::addColumn<bool>("staysAtTheEnd");
        QTest::addColumn<bool>("shownAtTheEnd");
        // The rows that close by themselves take a delay of one second.
        QTest::newRow("wait") << QStringList{"/prompt:wait"} << false << true << true << true;
        // "delay" closes by itself after the one-second wait even when the run fails, unlike
        // "error, errors".
        QTest::newRow("delay") << QStringList{"/prompt:delay", "/wait:1"} << true << true << false
                               << false;
        QTest::newRow("quiet, errors")
            << QStringList{"/prompt:quiet"} << true << false << false << false;
        QTest::newRow("quiet as a word")
            << QStringList{"/quiet"} << false << false << false << false;
        QTest::newRow("error, none")
            << QStringList{"/prompt:error", "/wait:1"} << false << true << false << false;
        QTest::newRow("error, errors")
            << QStringList{"/prompt:error", "/wait:1"} << true << true << true << true;
        QTest::newRow("silent, none")
            << QStringList{"/prompt:silent"} << false << false << false << false;
        QTest::newRow("silent, errors")
            << QStringList{"/prompt:silent"} << true << false << true << true;
    }

    void promptOptionsEndTheWindow() {
        QFETCH(QStringList, options);
        QFETCH(bool, failing);
        QFETCH(bool, shownWhileRunning);
        QFETCH(bool, staysAtTheEnd);
        QFETCH(bool, shownAtTheEnd);
        test::WriteBytes(Source() + "/a.txt", "a");
        // A source folder that is missing fails the run (exit 3).
        WriteJob(failing ? Below("missing") : Source());
        auto run = Start(options);
        // A null window means none was created while running, which the quiet and silent rows
        // expect.
        QCOMPARE(run->Window() != nullptr, shownWhileRunning);
        QSignalSpy done(run.get(), &TStatusRun::Done);
        QVERIFY(Ended(*run));
        if (staysAtTheEnd) {
            // 2.5 seconds is longer than the one-second delay used by the rows that close, so a
            // window meant to stay must not have sent Done by then.
            QTest::qWait(2500);
            QCOMPARE(done.count(), 0);
        } else {
            QVERIFY(done.count() == 1 || done.wait(5000));
        }
        // A missing window counts as not shown, so rows without a window compare false.
        QCOMPARE(run->Window() && run->Window()->isVisible(), shownAtTheEnd);
        // The missing source gives exSourceMissing and exactly one error; a run with a source
        // gives exOk and none.
        QCOMPARE(run->Progress().Snapshot().ExitCode, failing ? int(exSourceMissing) : int(exOk));
        QCOMPARE(run->Progress().Snapshot().Errors, failing ? 1 : 0);
        if (shownAtTheEnd && failing)
            QVERIFY2(Text(run->Window(), "lblLastError").startsWith("Source directory not found"),
                     qPrintable(Text(run->Window(), "lblLastError")));
    }

    // The X server ends while the program copies with its window open: the run goes on
    // to its end and the program gives its exit code (Qt alone would end it with 1).
    void runOutlivesItsDisplay() {
        // The test needs its own X server that it can end, so it is skipped where Xvfb cannot be
        // found.
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
        QProcess server;
        // "-displayfd 1" makes Xvfb write its display number to standard output once it is ready,
        // which the next lines read and prefix with ":".
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        QVERIFY(server.waitForReadyRead(10000));
        QString display = ":" + QString(server.readLine()).trimmed();
        WriteNoise(Source() + "/large.bin", int64_t(100) << 20, 9);
        WriteJob(Source());
        QProcess engine;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without QT_QPA_PLATFORM and WAYLAND_DISPLAY the engine has no other platform or session
        // to choose, so it opens its window on the new X display.
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", display);
        engine.setProcessEnvironment(env);
        engine.setStandardInputFile(QProcess::nullDevice());
        // The engine binary runs as its own process, because ending the display would otherwise
        // take the test process down with it.
        engine.start(TX_BIN_DIR "/tresorix", {QString::fromStdString(Job()), "/prompt:wait"});
        // A file name containing "~txtmp" in the destination shows the copy is underway; an engine
        // that has already exited also ends the wait, and the next comparison rejects that case.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto& file : StoredFiles())
                    if (file.filename().string().find("~txtmp") != std::string::npos)
                        return true;
                return engine.state() == QProcess::NotRunning;
            },
            30000));
        QCOMPARE(engine.state(), QProcess::Running);
        // The X server is ended while the large copy is still being written.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        // Up to two minutes is allowed for the engine to finish the 100 MiB copy after losing its
        // display.
        QVERIFY(engine.waitForFinished(120000));
        QString errors = engine.readAllStandardError();
        QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
        QVERIFY2(engine.exitCode() == exOk, qPrintable(errors));
        QVERIFY2(errors.contains("The display went away"), qPrintable(errors));
        fs::path copy;
        for (const auto& file : StoredFiles()) {
            // No temporary file may remain after the run, and large.bin.gz must exist.
            QVERIFY2(file.filename().string().find("~txtmp") == std::string::npos, file.c_str());
            if (file.filename() == "large.bin.gz")
                copy = file;
        }
        QVERIFY(!copy.empty());
        // "gzip -t" checks the compressed copy; exit code 0 means it is complete and intact.
        QCOMPARE(QProcess::execute("gzip", {"-t", QString::fromStdString(copy.string())}), 0);
    }

    void statusOptionSetsOnTop_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("ontop") << "/status:ontop" << true;
        QTest::newRow("normal") << "/status:normal" << false;
    }

    void statusOptionSetsOnTop() {
        QFETCH(QString, option);
        QFETCH(bool, onTop);
        WriteJob(Source());
        auto run = Start({"/prompt:wait", option});
        // The flag is read right after Start, while the run is still going and its window exists.
        QCOMPARE(run->Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        // The test waits for the run to end before cleanup removes the temporary home.
        QVERIFY(Ended(*run));
    }
};

} // namespace tx

// Creates the Qt application and runs every private slot, with initialisation and cleanup around
// each one.
QTEST_MAIN(tx::TestEngineStatus)
#include "test_engine_status.moc"
