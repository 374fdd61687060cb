/*
 * Tests TCopyThread. Each test builds a worker for a source and a destination, often with a
 * 4096-byte buffer so the copy takes several steps. It sets the worker's flags and progress
 * handler, runs it with RunWorker and checks the returned code along with the copied bytes, times,
 * mode and attributes. Other tests cover failure codes, cancel, pause, workers running side by
 * side and a timestamp that cannot be set.
 */
#include "formats/ExtFileTools/CopyThread.h"
#include "formats/PathUtils.h"
#include "tests/common/TempDir.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/WorkerRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::RunWorker;
using test::TempDir;
using test::WriteBytes;

constexpr size_t kSmallBuf = 4096;

// Builds timestamps with creation, access and write time all at one Unix second, marked valid.
TFileTimestamps Times(int64_t unixWrite) {
    TFileTimestamps ts;
    ts.Valid = true;
    ts.CreationTime = ts.LastAccessTime = ts.LastWriteTime = UnixToFileTime(unixWrite);
    return ts;
}

TFileData DataOf(const std::string& path) {
    TFileData d;
    GetFileData(path, d);
    return d;
}

// Progress first reports the total negated, then the running count after each full buffer, then
// the total: for 3 × 4096 + 17 = 12305 bytes that is -12305, 4096, 8192, 12288, 12305, so the last
// report covers the 17-byte tail.
TEST(CopyThread, CopiesDataTimesPermissionsAndAttributes) {
    TempDir dir;
    std::string src = dir.File("src.txt"), dst = dir.File("dst.txt");
    std::string content = test::SampleText(3 * kSmallBuf + 17);
    WriteBytes(src, content);
    ::chmod(src.c_str(), 0440);
    SetFileTimestamps(src, Times(1400000000));
    TCopyThread worker(src, dst, kSmallBuf);
    std::vector<int64_t> counts;
    worker.SetOnProgress([&](TFileAction a, int64_t n, bool) {
        EXPECT_EQ(a, acCopy);
        counts.push_back(n);
    });
    ASSERT_EQ(RunWorker(worker), 0u);
    EXPECT_EQ(ReadBytes(dst), content);
    TFileData d = DataOf(dst);
    EXPECT_EQ(d.TimeStamps.LastWriteTime, UnixToFileTime(1400000000));
    // The 0440 mode is copied unchanged and shows as faReadOnly with faArchive.
    EXPECT_EQ(d.FileMode, 0440u);
    EXPECT_EQ(d.FileAttr, faReadOnly | faArchive);
    std::vector<int64_t> expected = {-static_cast<int64_t>(content.size()), 4096, 8192, 12288,
                                     static_cast<int64_t>(content.size())};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(worker.Ratio(), -1);
}

// A zero-byte source never fills a buffer, yet the copy still receives its times and attributes.
TEST(CopyThread, EmptySourceGetsItsTimesAndAttributes) {
    TempDir dir;
    std::string src = dir.File("empty"), dst = dir.File("copy");
    WriteBytes(src, "");
    SetFileTimestamps(src, Times(1300000000));
    SetFileAttr(src, faReadOnly | faArchive);
    TCopyThread worker(src, dst);
    ASSERT_EQ(RunWorker(worker), 0u);
    TFileData d = DataOf(dst);
    EXPECT_EQ(d.FileSize, 0);
    EXPECT_EQ(d.TimeStamps.LastWriteTime, UnixToFileTime(1300000000));
    EXPECT_EQ(d.FileAttr, faReadOnly | faArchive);
}

// prepare, when set, changes the temp folder before the run; code is the expected result of
// RunWorker.
struct FailureCase {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    std::string source, dest;
    bool overwrite;
    uint32_t code;
};

TEST(CopyThread, FailuresGiveTransferCodes) {
    const std::vector<FailureCase> cases = {
        {"missing source", {}, "missing", "d", false, 0x110E},
        {"empty destination name", {}, "s", "", false, 0x1101},
        {"destination exists", [](const TempDir& d) { WriteBytes(d.File("d"), "old"); }, "s", "d",
         false, 0x1101},
        {"destination folder missing", {}, "s", "no/such/d", true, 0x1101},
        {"source is a folder", [](const TempDir& d) { ::mkdir(d.File("sub").c_str(), 0755); },
         "sub", "d", false, 0x1102},
        {"disk full", {}, "s", "/dev/full", true, 0x1107},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteBytes(dir.File("s"), test::SampleText(10000));
        if (c.prepare)
            c.prepare(dir);
        // Names are taken relative to the temp folder, but an empty name stays empty and one
        // starting with '/', such as /dev/full, is used as is.
        auto path = [&](const std::string& n) {
            return n.empty() || n[0] == '/' ? n : dir.File(n);
        };
        TCopyThread worker(path(c.source), path(c.dest), kSmallBuf);
        worker.SetOverwrite(c.overwrite);
        // Times and attributes are not copied to absolute destinations; for the empty name dest[0]
        // reads the terminating null, so they stay on there.
        worker.SetCopyTimeStamp(c.dest[0] != '/');
        worker.SetCopyAttr(c.dest[0] != '/');
        EXPECT_EQ(RunWorker(worker), c.code) << c.what;
        // Every case reports the same error type, 0x1000, whatever its code.
        EXPECT_EQ(worker.ErrorType(), 0x1000u);
    }
}

TEST(CopyThread, ReadOnlyDestinationIsReplacedWithOverwrite) {
    TempDir dir;
    std::string src = dir.File("s"), dst = dir.File("d");
    WriteBytes(src, "new");
    WriteBytes(dst, "old content");
    SetFileAttr(dst, faReadOnly | faArchive);
    TCopyThread worker(src, dst);
    worker.SetOverwrite(true);
    ASSERT_EQ(RunWorker(worker), 0u);
    EXPECT_EQ(ReadBytes(dst), "new");
    // The read-only destination is replaced with overwrite on and ends with faArchive alone.
    EXPECT_EQ(DataOf(dst).FileAttr, faArchive);
}

TEST(CopyThread, SourceThatShrinksGivesReadError) {
    TempDir dir;
    std::string src = dir.File("s");
    WriteBytes(src, test::SampleText(4 * kSmallBuf));
    TCopyThread worker(src, dir.File("d"), kSmallBuf);
    worker.SetOnProgress([&](TFileAction, int64_t n, bool) {
        // The first report, at 4096 bytes, truncates the source to 4106 bytes, so the source ends
        // well before its 16384 bytes and the worker ends with 0x1104.
        if (n == kSmallBuf) {
            EXPECT_EQ(::truncate(src.c_str(), kSmallBuf + 10), 0);
        }
    });
    EXPECT_EQ(RunWorker(worker), 0x1104u);
}

TEST(CopyThread, CancelEndsAfterTheCurrentBuffer) {
    TempDir dir;
    WriteBytes(dir.File("s"), test::SampleText(8 * kSmallBuf));
    TCopyThread worker(dir.File("s"), dir.File("d"), kSmallBuf);
    worker.SetOnProgress([&](TFileAction, int64_t n, bool) {
        // Cancelling at the 8192-byte report stops the copy before a third buffer, so the
        // destination holds exactly two buffers.
        if (n == 2 * kSmallBuf)
            worker.CancelThread();
    });
    EXPECT_EQ(RunWorker(worker), 0x1080u);
    EXPECT_EQ(ReadBytes(dir.File("d")).size(), 2 * kSmallBuf); // left for the caller
    EXPECT_EQ(TransferErrorText(worker.ErrorCode()), "Terminated by user (-> Copy)");
}

TEST(CopyThread, PausedWorkerIsNotDoneUntilResumed) {
    TempDir dir;
    std::string content = test::SampleText(2 * kSmallBuf);
    WriteBytes(dir.File("s"), content);
    TCopyThread worker(dir.File("s"), dir.File("d"), kSmallBuf);
    // Atomic because the handler sets it on the worker's thread while the test thread polls it.
    std::atomic<bool> pausedAtLastBuffer{false};
    worker.SetOnProgress([&](TFileAction, int64_t n, bool) {
        if (n == kSmallBuf) {
            worker.SetPaused(true);
            pausedAtLastBuffer = true;
        }
    });
    worker.Start();
    while (!pausedAtLastBuffer)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The 200 ms wait gives a worker that ignored the pause time to finish, so Done must still be
    // false.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(worker.Done());
    EXPECT_TRUE(worker.Paused());
    EXPECT_LT(ReadBytes(dir.File("d")).size(), content.size());
    worker.SetPaused(false);
    EXPECT_EQ(RunWorker(worker), 0u);
    EXPECT_EQ(ReadBytes(dir.File("d")), content);
}

// Workers share their threads: one held by its pause must not keep others from running,
// and many at once must all run.
TEST(CopyThread, WorkersRunSideBySide) {
    // held is paused before it starts and stays unfinished until all eight others have copied the
    // same source to their own names.
    TempDir dir;
    std::string content = test::SampleText(3 * kSmallBuf);
    WriteBytes(dir.File("s"), content);
    TCopyThread held(dir.File("s"), dir.File("held"), kSmallBuf);
    held.SetPaused(true);
    held.Start();
    std::vector<std::unique_ptr<TCopyThread>> others;
    for (int i = 0; i < 8; ++i) {
        others.push_back(
            std::make_unique<TCopyThread>(dir.File("s"), dir.File(std::to_string(i)), kSmallBuf));
        others.back()->Start();
    }
    for (size_t i = 0; i < others.size(); ++i) {
        EXPECT_EQ(RunWorker(*others[i]), 0u);
        EXPECT_EQ(ReadBytes(dir.File(std::to_string(i))), content);
    }
    EXPECT_FALSE(held.Done());
    held.SetPaused(false);
    EXPECT_EQ(RunWorker(held), 0u);
    EXPECT_EQ(ReadBytes(dir.File("held")), content);
}

// tmpfs keeps times before 1601, which name no file time.
TEST(CopyThread, TimestampThatCannotBeSetIsAWarningWithCompleteData) {
    if (!DirectoryExists("/dev/shm"))
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    TempDir dir;
    std::string src = "/dev/shm/txtest-old-" + std::to_string(::getpid());
    std::string content = test::SampleText(5000);
    WriteBytes(src, content);
    // The Unix time -12000000000 lies before 1601, which is 11644473600 seconds before the Unix
    // epoch.
    struct timespec old[2] = {{-12000000000, 0}, {-12000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), old, 0), 0);
    for (bool check : {false, true}) {
        std::string dst = dir.File(check ? "checked" : "unchecked");
        TCopyThread worker(src, dst);
        worker.SetCheckTime(check);
        // Both runs copy all the data; with SetCheckTime(true) the result is 0, and without it the
        // unset time gives warning 0x120F.
        EXPECT_EQ(RunWorker(worker), check ? 0u : 0x120Fu);
        EXPECT_EQ(ReadBytes(dst), content);
        if (!check) {
            // The text joins the warning, the quoted destination, the system message with errno
            // 0x16 as "Invalid argument" and the action.
            EXPECT_EQ(TransferErrorText(worker.ErrorCode(), dst, worker.SysErrorMsg()),
                      "Warning - Timestamp could not be set: \"" + dst +
                          "\" (System error: Invalid argument (0x00000016)) (-> Copy)");
        }
    }
    ::unlink(src.c_str());
}

} // namespace
} // namespace tx
