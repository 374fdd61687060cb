// Restore runs over backup folders of plain, gzip, encrypted gzip, encrypted and
// single-file zip copies, made by our own writers.
#include "formats/zip/TZipWrite.h"
#include "restore/run/RestoreRun.h"
#include "tests/formats/GzipCraft.h"
#include "tests/formats/SampleData.h"
#include "tests/restore/run/RunFixture.h"

#include <condition_variable>
#include <mutex>

namespace tx {
namespace {

using namespace Test;

// Even seconds: zip copies keep DOS times.
constexpr int64_t kOldTime = 1700000000;

// Each test gets an orig tree of originals and a backup/run1 folder with one stored copy per
// original, the kind chosen per file, so one run must handle every kind at once.
class StoredRuns : public ::testing::Test {
protected:
    void SetUp() override {
        Original("notes.txt", test::SampleText(70000), 0640, Copy::Plain);
        Original("b.txt", test::SampleText(300000, 2), 0600, Copy::Gz);
        Original("c.doc", test::SampleText(120000, 3), 0644, Copy::Gze);
        Original("d.bin", RandomBytes(90000), 0600, Copy::Enc);
        Original("e.xls", test::SampleText(50000, 5), 0664, Copy::ZipCopy);
        // A zero-byte original stored as a gzip copy covers the empty case.
        Original("empty.txt", "", 0644, Copy::Gz);
        Original("sub/f.sh", "#!/bin/sh\necho hi\n", 0755, Copy::Plain);
        Original("sub/deeper/g.txt", test::SampleText(1000, 7), 0640, Copy::Gze);
        // An ordinary archive among the copies stays what it is.
        std::string other = t_.Path("orig/other.zip");
        {
            TZipWrite zip(other);
            zip.AddBytes("one.txt", "1", {});
            zip.AddBytes("two.txt", "2", {});
            zip.Close();
        }
        Stamp(other, kOldTime, 0644);
        // With the empty suffix of Copy::Plain, the stored archive keeps its name; together with
        // the eight originals it makes the nine files the runs expect.
        MakeStoredCopy(other, t_.Path("backup/run1/other.zip"), Copy::Plain);
    }

    // A linear congruential sequence seeded with 7, keeping bits 24 to 31 of each state, gives the
    // same bytes on every run.
    static std::string RandomBytes(size_t n) {
        std::string s(n, '\0');
        uint32_t x = 7;
        for (char& c : s)
            c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        return s;
    }

    void Original(const std::string& rel, const std::string& data, mode_t mode, Copy kind) {
        std::string path = t_.Write("orig/" + rel, data);
        // Times stay even, as zip copies need, and grow with the name length: b.txt gets kOldTime
        // + 10.
        Stamp(path, kOldTime + 2 * static_cast<int64_t>(rel.size()), mode);
        MakeStoredCopy(path, t_.Path("backup/run1/" + rel), kind);
    }

    // Sets these options on each call, so a test that changes options after Run() starts from
    // them; LogFile makes the run also write its log to disk.
    TRestoreRun& Run() {
        run_.Options.UnpackGz = true;
        run_.Options.UnpackZip = true;
        run_.Options.Overwrite.Mode = omAlways;
        run_.LogFile = t_.Path("run.log");
        return run_;
    }

    TempTree t_;
    ScriptedPrompts prompts_;
    // Declared after prompts_, so the prompts it is given exist when the run is built and still
    // exist when it is destroyed.
    TRestoreRun run_{prompts_, "Restore files from backup", "TxRestore - 64-bit (6.0.0.0)"};
};

TEST_F(StoredRuns, WholeDirectoryRestoresEveryKindOfCopy) {
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    ExpectSameTree(t_.Path("orig"), t_.Path("target"));
    EXPECT_EQ(run_.ErrorCount(), 0u) << (run_.ErrorList().empty() ? "" : run_.ErrorList()[1]);
    EXPECT_EQ(prompts_.PasswordPrompts.size(), 1u); // asked once per run
    ASSERT_EQ(prompts_.Infos.size(), 1u);
    // Eight originals plus other.zip make nine files, each counted once whatever its copy kind.
    EXPECT_EQ(prompts_.Infos[0], "9 of 9 files restored");
    ASSERT_GE(run_.LogList().size(), 3u);
    // The log opens with the title given to the run, then a start line, and ends with the summary
    // from the information box plus the error state.
    EXPECT_EQ(run_.LogList()[0], "TxRestore - 64-bit (6.0.0.0)");
    EXPECT_EQ(run_.LogList()[1].rfind("  ==> Start: ", 0), 0u);
    EXPECT_EQ(run_.LogList().back(), "9 of 9 files restored (No errors)");
    // The log file on disk begins with the same title line.
    EXPECT_EQ(TempTree::Read(run_.LogFile).rfind("TxRestore - 64-bit (6.0.0.0)\n", 0), 0u);
    // Nothing but the restored tree: no temporary files left behind.
    EXPECT_EQ(TreeNames(t_.Path("target")), TreeNames(t_.Path("orig")));
}

TEST_F(StoredRuns, ScheduleRestoresEveryKindOfCopy) {
    // RestDay is now, so run1 falls inside the schedule.
    Run().Options.Schedule.RestDay = UnixToLocalDateTime(time(nullptr));
    run_.RunSchedule(t_.Path("backup"), t_.Path("target"));
    ExpectSameTree(t_.Path("orig"), t_.Path("target"));
    EXPECT_EQ(run_.ErrorCount(), 0u);
    // The question is answered yes because YesNo is empty.
    EXPECT_TRUE(Contains(prompts_.Questions, "9 files found - start restore?"));
    ASSERT_EQ(prompts_.Infos.size(), 1u);
    EXPECT_EQ(prompts_.Infos[0].rfind("9 of 9 files restored (", 0), 0u);
}

TEST_F(StoredRuns, SelectedFilesTakeTheNamesStoredInTheCopies) {
    // The gzip header and the zip entry name the file, whatever the stored file is called.
    std::rename(t_.Path("backup/run1/b.txt.gz").c_str(), t_.Path("backup/run1/x.gz").c_str());
    std::rename(t_.Path("backup/run1/e.xls.zip").c_str(), t_.Path("backup/run1/y.zip").c_str());
    Run().RunSelectedFiles(t_.Path("backup/run1"), {"x.gz", "c.doc.gze", "d.bin.enc", "y.zip"},
                           t_.Path("target"));
    EXPECT_EQ(run_.ErrorCount(), 0u);
    // Only the names from the headers appear; none of the renamed stored names do.
    EXPECT_EQ(TreeNames(t_.Path("target")),
              (std::vector<std::string>{"b.txt", "c.doc", "d.bin", "e.xls"}));
    for (const char* name : {"b.txt", "c.doc", "d.bin", "e.xls"}) {
        EXPECT_EQ(TempTree::Read(t_.Path("target/") + name),
                  TempTree::Read(t_.Path("orig/") + name));
        EXPECT_EQ(TempTree::MTime(t_.Path("target/") + name),
                  TempTree::MTime(t_.Path("orig/") + name));
    }
}

// With both unpack options off, the .gz and .zip copies are restored byte for byte under their
// stored names.
TEST_F(StoredRuns, UnpackingOffRestoresTheStoredFilesThemselves) {
    Run().Options.UnpackGz = false;
    run_.Options.UnpackZip = false;
    run_.RunSelectedFiles(t_.Path("backup/run1"), {"b.txt.gz", "e.xls.zip"}, t_.Path("target"));
    EXPECT_EQ(TreeNames(t_.Path("target")), (std::vector<std::string>{"b.txt.gz", "e.xls.zip"}));
    EXPECT_EQ(TempTree::Read(t_.Path("target/b.txt.gz")),
              TempTree::Read(t_.Path("backup/run1/b.txt.gz")));
}

struct OlderCase {
    TOverwriteMode mode;
    int64_t storedNewerBy;
    bool dstIgnore;
    bool restored;
};

TEST_F(StoredRuns, OverwriteRuleDecidesPerFile) {
    // These cases repeat the rule table through a real run. With tolerance 2, a copy 3 seconds
    // newer restores and one 2 seconds newer does not. With dstIgnore a one-hour difference is
    // kept; without it the same 3600 restores.
    const OlderCase cases[] = {
        {omOlder, 2, false, false},    {omOlder, 3, false, true},
        {omOlder, 3600, true, false},  {omOlder, 3603, true, true},
        {omOlder, 3600, false, true},  {omOlder, -100, false, false},
        {omNever, 5000, false, false}, {omAlways, -5000, false, true},
    };
    std::string stored = t_.Path("backup/run1/notes.txt");
    for (const OlderCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.mode << " " << c.storedNewerBy << " " << c.dstIgnore);
        std::string dest =
            t_.Write("target/notes.txt", "existing", TempTree::MTime(stored) - c.storedNewerBy);
        // Set after Run(), which would otherwise reset Mode to omAlways.
        Run().Options.Overwrite = {c.mode, 2, c.dstIgnore, true};
        run_.RunSelectedFiles(t_.Path("backup/run1"), {"notes.txt"}, t_.Path("target"));
        EXPECT_EQ(TempTree::Read(dest) != "existing", c.restored);
        EXPECT_EQ(run_.ErrorCount(), 0u);
        // The log line appears exactly when the existing file stays.
        EXPECT_EQ(Contains(run_.LogList(), "   => An existing file was not overwritten"),
                  !c.restored);
    }
}

TEST_F(StoredRuns, ThreeWrongPasswordsThenSkipLeavesTheFileAndGoesOn) {
    std::string dest = t_.Write("target/d.bin", "existing");
    // Three wrong passwords, then skip: four prompts in all, the first asking and the next three
    // saying the last answer was invalid.
    prompts_.Passwords = {{paOk, "wrong 1"}, {paOk, "wrong 2"}, {paOk, "wrong 3"}, {paSkip, ""}};
    Run().RunSelectedFiles(t_.Path("backup/run1"), {"d.bin.enc", "notes.txt"}, t_.Path("target"));
    ASSERT_EQ(prompts_.PasswordPrompts.size(), 4u);
    EXPECT_NE(prompts_.PasswordPrompts[0].find("requires a password!"), std::string::npos);
    for (int i = 1; i < 4; ++i)
        EXPECT_NE(prompts_.PasswordPrompts[i].find("is invalid! Please try again!"),
                  std::string::npos);
    // A skipped file is not an error.
    EXPECT_EQ(run_.ErrorCount(), 0u);
    EXPECT_EQ(TempTree::Read(dest), "existing"); // the failed attempts did not touch it
    // The run goes on after the skip and restores the next selected file.
    EXPECT_EQ(TempTree::Read(t_.Path("target/notes.txt")),
              TempTree::Read(t_.Path("orig/notes.txt")));
    EXPECT_EQ(TreeNames(t_.Path("target")), (std::vector<std::string>{"d.bin", "notes.txt"}));
}

TEST_F(StoredRuns, EmptyPasswordKeepsTheEncryptedCopy) {
    // Asked again for every encrypted file: an empty password is no password.
    prompts_.Passwords = {{paOk, ""}, {paOk, ""}, {paOk, ""}};
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    EXPECT_EQ(prompts_.PasswordPrompts.size(), 3u);
    // Without a password, the stored copy is restored as it is, under its stored name.
    EXPECT_EQ(TempTree::Read(t_.Path("target/d.bin.enc")),
              TempTree::Read(t_.Path("backup/run1/d.bin.enc")));
    // An encrypted gzip copy keeps its own extension: it is no ".enc" file.
    EXPECT_EQ(TempTree::Read(t_.Path("target/c.doc.gze")),
              TempTree::Read(t_.Path("backup/run1/c.doc.gze")));
    EXPECT_FALSE(FileExists(t_.Path("target/d.bin")));
    EXPECT_EQ(run_.ErrorCount(), 0u);
}

TEST_F(StoredRuns, CancelledPasswordPromptEndsTheRun) {
    // The first prompt belongs to c.doc.gze, the first encrypted copy in name order.
    prompts_.Passwords = {{paCancel, ""}};
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    // Files are taken in name order: b.txt before, everything after c.doc is left.
    EXPECT_TRUE(FileExists(t_.Path("target/b.txt")));
    EXPECT_FALSE(FileExists(t_.Path("target/notes.txt")));
    EXPECT_FALSE(run_.Restoring());
}

TEST_F(StoredRuns, StopDuringALongFileTerminatesItAndWritesTheLog) {
    // A plain copy of 8 << 20 bytes, followed in name order by later.txt.
    std::string big = t_.Write("orig2/big.bin", test::SampleText(8 << 20));
    MakeStoredCopy(big, t_.Path("backup2/big.bin"), Copy::Plain);
    t_.Write("backup2/later.txt", "later");
    std::mutex m;
    std::condition_variable cv;
    bool started = false, stopped = false;
    // Runs on the worker: it marks the file as started, then holds the worker for up to 20 seconds
    // until the run thread has pressed stop, so Stop lands in the middle of big.bin.
    prompts_.OnProgress = [&](int) {
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return stopped; });
    };
    // Runs on the run's thread; Stop is called once, and only after the worker has started.
    prompts_.OnProcessEvents = [&] {
        std::lock_guard<std::mutex> lock(m);
        if (started && !stopped) {
            run_.Stop(); // the stop button, on the run's thread
            stopped = true;
            cv.notify_all();
        }
    };
    Run().RunWholeDirectory(t_.Path("backup2"), t_.Path("target"));
    EXPECT_TRUE(stopped);
    // One error with two lines: the file, then the reason.
    EXPECT_EQ(run_.ErrorCount(), 1u);
    ASSERT_EQ(run_.ErrorList().size(), 2u);
    EXPECT_EQ(run_.ErrorList()[0], "Error restoring file: " + t_.Path("backup2/big.bin"));
    EXPECT_NE(run_.ErrorList()[1].find("Terminated by user"), std::string::npos);
    EXPECT_NE(TempTree::Read(run_.LogFile).find("  *** Terminated by user"), std::string::npos);
    // No file was copied, later.txt included.
    EXPECT_EQ(prompts_.DetailText, "0 files copied - 1 errors");
    // Neither the stopped file nor a part of it, nor the files after it.
    EXPECT_EQ(TreeNames(t_.Path("target")), std::vector<std::string>{});
}

TEST_F(StoredRuns, StopReachesAPausedWorker) {
    // Written straight into the backup, so the stored copy is a plain file.
    t_.Write("backup2/big.bin", test::SampleText(4 << 20));
    std::mutex m;
    std::condition_variable cv;
    bool paused = false;
    int polls = 0;
    prompts_.OnProgress = [&](int) {
        // Hold the worker until the pause button was pressed: it then waits at its next
        // buffer.
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return paused; });
    };
    // The first poll presses pause and frees the worker; the third poll presses stop while the
    // worker is paused. At poll 1000 the test records a failure and toggles pause twice.
    prompts_.OnProcessEvents = [&] {
        std::lock_guard<std::mutex> lock(m);
        ++polls;
        if (!paused) {
            run_.TogglePause();
            paused = true;
            cv.notify_all();
        } else if (polls == 3) {
            run_.Stop();
        } else if (polls == 1000) {
            ADD_FAILURE() << "the stopped worker stayed paused";
            run_.TogglePause();
            run_.TogglePause();
        }
    };
    Run().RunWholeDirectory(t_.Path("backup2"), t_.Path("target"));
    // Stop ends the paused worker, and the run ends unpaused with the stopped file as its one
    // error.
    EXPECT_LT(polls, 1000);
    EXPECT_FALSE(run_.RestPaused());
    EXPECT_EQ(run_.ErrorCount(), 1u);
}

TEST_F(StoredRuns, RefusedDestinationsWriteNothing) {
    t_.Write("full/x.txt", "x");
    // A no to the question about the non-empty destination means the run writes nothing into full.
    prompts_.YesNo = {false};
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("full"));
    EXPECT_EQ(prompts_.Questions,
              std::vector<std::string>{"Destination directory not empty - start restore anyway?"});
    EXPECT_EQ(TreeNames(t_.Path("full")), std::vector<std::string>{"x.txt"});
    prompts_.YesNo = {false};
    // The next no refuses the missing destination, which is then not created.
    run_.RunSelectedFiles(t_.Path("backup/run1"), {"notes.txt"}, t_.Path("missing"));
    EXPECT_FALSE(DirectoryExists(t_.Path("missing")));
    // A missing source folder and an empty selection are reported through ShowError, in that
    // order, and create no target.
    run_.RunWholeDirectory(t_.Path("nowhere"), t_.Path("target"));
    run_.RunSelectedFiles(t_.Path("backup/run1"), {}, t_.Path("target"));
    EXPECT_EQ(prompts_.Errors,
              (std::vector<std::string>{"Directory \"" + t_.Path("nowhere") + "\" not found!",
                                        "No files selected!"}));
    EXPECT_FALSE(DirectoryExists(t_.Path("target")));
}

TEST_F(StoredRuns, EmptyFoldersAreRemovedUnlessWanted) {
    // hollow/inner holds no file, so by default neither folder is restored.
    std::filesystem::create_directories(t_.Path("backup/run1/hollow/inner"));
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    EXPECT_FALSE(DirectoryExists(t_.Path("target/hollow")));
    Run().Options.EmptyDirs = true;
    run_.RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target2"));
    EXPECT_TRUE(DirectoryExists(t_.Path("target2/hollow/inner")));
    // A folder that was there before the run is the user's: it stays.
    std::filesystem::create_directories(t_.Path("target3/mine"));
    run_.Options.EmptyDirs = false;
    // target3 already holds mine, so the not-empty question comes up and is answered yes.
    prompts_.YesNo = {true};
    run_.RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target3"));
    EXPECT_TRUE(DirectoryExists(t_.Path("target3/mine")));
}

// The header of a gzip copy of ours whose name would leave the destination.
std::string CraftedGzip(const std::string& name, const std::string& data) {
    std::string header = OwnGzipHeader();
    // Byte 3 of a gzip header is the flag byte; 0x08 says that a NUL-terminated file name follows,
    // ended here by the NUL appended after name.
    header[3] |= 0x08; // and a name
    // Raw deflate data and the gzip trailer for data follow the name, so only the name is wrong.
    return header + name + '\0' + test::RawDeflate(data) + test::GzTrailer(data);
}

TEST_F(StoredRuns, GzipHeaderNamesMustStayInsideTheDestination) {
    t_.Write("evil/up.gz", CraftedGzip("../escaped.txt", "bad"));
    // An absolute name pointing beside the test tree must be refused too.
    t_.Write("evil/abs.gz", CraftedGzip(t_.Path("absolute.txt"), "bad"));
    t_.Write("evil/fine.gz", CraftedGzip("fine.txt", "good"));
    Run().RunSelectedFiles(t_.Path("evil"), {"up.gz", "abs.gz", "fine.gz"}, t_.Path("out/target"));
    // Only fine.gz reaches the target; out holds nothing else.
    EXPECT_EQ(TreeNames(t_.Path("out")), (std::vector<std::string>{"target", "target/fine.txt"}));
    EXPECT_FALSE(FileExists(t_.Path("absolute.txt")));
    // Two errors for the two refused names; the first two error lines belong to up.gz.
    EXPECT_EQ(run_.ErrorCount(), 2u);
    EXPECT_EQ(run_.ErrorList()[0], "Error restoring file: " + t_.Path("evil/up.gz"));
    EXPECT_EQ(run_.ErrorList()[1], "   Illegal file name \"../escaped.txt\" refused");
    EXPECT_TRUE(Contains(run_.LogList(), "  *** Illegal file name \"../escaped.txt\" refused"));
}

TEST_F(StoredRuns, BrokenCopiesAreErrorLinesAndTheRunGoesOn) {
    // Each begins as our copies do and breaks off.
    t_.Write("bad/run1/x.txt.gz", OwnGzipHeader().substr(0, 14));
    // A zip local header signature followed by text.
    t_.Write("bad/run1/y.doc.zip", "PK\x03\x04 but nothing more");
    // The length 19 keeps the zero bytes inside the literal, which would otherwise end the string
    // at the first one.
    t_.Write("bad/run1/z.bin.enc", std::string("QZE\x5b\0\0\0\0\0\0too short", 19));
    t_.Write("bad/run1/ok.txt", "fine");
    Run().Options.Schedule.RestDay = UnixToLocalDateTime(time(nullptr));
    // Damaged encrypted data cannot be told from a wrong password: the user skips it.
    prompts_.Passwords = {{paOk, kPassword}, {paSkip, ""}};
    run_.RunSchedule(t_.Path("bad"), t_.Path("target"));
    EXPECT_EQ(TreeNames(t_.Path("target")), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(TempTree::Read(t_.Path("target/ok.txt")), "fine");
    // Two prompts: the first, answered with kPassword, fails on the damaged data, and the second
    // is answered skip.
    EXPECT_EQ(prompts_.PasswordPrompts.size(), 2u);
    // Only the gzip and zip copies are errors; the skipped .enc copy is not.
    EXPECT_EQ(run_.ErrorList(), (std::vector<std::string>{
                                    "Error reading gz-header: " + t_.Path("bad/run1/x.txt.gz"),
                                    "   Error - Illegal file header",
                                    "Error reading zip-header: " + t_.Path("bad/run1/y.doc.zip"),
                                    "   Error - Illegal file header"}));
    // Four files found, one restored, two errors.
    EXPECT_EQ(prompts_.DetailText, "1 of 4 files restored - 2 errors");
}

TEST_F(StoredRuns, FolderThatCannotBeCreatedIsAnErrorOfTheRun) {
    // A file named sub stands where the run must create a folder.
    t_.Write("target/sub", "a file where the folder belongs");
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    // The folder failure becomes an error line, the other files are still restored, and the file
    // in the way is left untouched.
    EXPECT_TRUE(Contains(run_.ErrorList(), "Error restoring directory: sub"));
    EXPECT_EQ(TempTree::Read(t_.Path("target/notes.txt")),
              TempTree::Read(t_.Path("orig/notes.txt")));
    EXPECT_EQ(TempTree::Read(t_.Path("target/sub")), "a file where the folder belongs");
}

} // namespace
} // namespace tx
