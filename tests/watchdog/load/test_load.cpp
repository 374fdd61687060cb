// A burst of changes while a task watches: 20,000 files across 1,000 folders, all stored
// with their final content, also when a list of changes is lost on the way.

#include "tests/watchdog/WatchdogFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tx {
namespace {

using test::DeliverUntil;
using test::MakeFolder;
using test::ReadBytes;
using test::RecordingHost;
using test::TempDir;
using test::WriteBytes;
using test::WriteWatchJob;

// The tree lives in memory where it can: 80,000 small files on a busy disk would make the
// test minutes long without testing anything more.
struct InMemoryTemp {
    InMemoryTemp() {
        if (std::filesystem::is_directory("/dev/shm"))
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
};

class LoadTest : public testing::Test, private InMemoryTemp {
protected:
    static constexpr int kFolders = 1000;
    static constexpr int kFiles = 20000;

    LoadTest() {
        MakeFolder(Source());
        MakeFolder(FDir.File("dst"));
        WriteWatchJob(FDir.File("job.buj"), Source(), FDir.File("dst"));
        FMonitor.Tasks.push_back(std::make_unique<TMonTask>(FDir.File("job.buj"), Source()));
    }
    std::string Source() const { return FDir.File("src"); }

    // Writes every file with the content "<round>:<name>".
    void WriteBurst(const std::string& round) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string folder = Source() + "/d" + std::to_string(i % kFolders);
            if (i < kFolders)
                MakeFolder(folder);
            const std::string name = "f" + std::to_string(i) + ".txt";
            WriteBytes(folder + "/" + name, round + ":" + name);
        }
    }
    void RunBackupAndWait() {
        test::DeliverUntilQuiet(FQueue, 500);
        FMonitor.InstantBackup = true;
        FMonitor.Tick();
        ASSERT_TRUE(DeliverUntil(
            FQueue, [this] { return !FMonitor.BackupRunning(); }, 300));
    }
    void ExpectAllStored(const std::string& round) {
        int missing = 0;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            const std::string path = FDir.File("dst") + "/Drv" + Source() + "/d" +
                                     std::to_string(i % kFolders) + "/" + name;
            missing += ReadBytes(path) != round + ":" + name;
        }
        EXPECT_EQ(missing, 0);
    }

    TempDir FDir;
    TEventQueue FQueue;
    RecordingHost FHost;
    TMonitor FMonitor{FQueue, FHost};
};

TEST_F(LoadTest, BurstOfChangesIsStoredCompletely) {
    ASSERT_EQ(FMonitor.Start(-1), "");
    WriteBurst("v1");
    RunBackupAndWait();
    ExpectAllStored("v1");
    FMonitor.Stop(nullptr);
}

TEST_F(LoadTest, LostListOfChangesIsMadeGoodByARescan) {
    WriteBurst("v1");
    ASSERT_EQ(FMonitor.Start(-1), "");
    FMonitor.Tasks[0]->DirWatch->DropNextBatch();
    WriteBurst("v2");
    RunBackupAndWait();
    EXPECT_TRUE(FHost.Logged("changes were lost")) << testing::PrintToString(FHost.Lines);
    EXPECT_TRUE(FHost.Logged("were queued again"));
    ExpectAllStored("v2");
    FMonitor.Stop(nullptr);
}

} // namespace
} // namespace tx
