// Monitoring: which changes are queued, job problems, an unplugged destination and the
// final run at stop.

#include "tests/watchdog/WatchdogFixture.h"
#include "watchdog/Monitor.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tx {
namespace {

using test::DeliverUntil;
using test::MakeFolder;
using test::RecordingHost;
using test::TempDir;
using test::WriteBytes;
using test::WriteWatchJob;
namespace fs = std::filesystem;

// The fixture creates a temporary source and destination folder and a monitor wired to an event
// queue and a recording host that captures log lines and warnings. Tests add tasks that point at a
// job file written by WriteWatchJob, then drive the monitor through CheckTask or Start, OnNotify
// events and Tick calls. Parameter tables check two things: which notifications reach a task's
// pending list under the job's filters, and which broken jobs mark a task invalid while another
// task still watches. Other tests cover refusing to start without an enabled task, repeated
// failures on an unreachable destination, and the run Stop makes for pending files. FQueue and
// FHost are declared before FMonitor, so both exist when FMonitor's initializer receives them.
class MonitorTest : public testing::Test {
public:
    MonitorTest() {
        MakeFolder(Source());
        MakeFolder(Dest());
        FMonitor.Defaults.NoCompress = "zip";
    }
    std::string Source() const { return FDir.File("src"); }
    std::string Dest() const { return FDir.File("dst"); }
    std::string Job() const { return FDir.File("job.buj"); }
    // The monitor owns the task through a unique_ptr in its list, so the returned reference stays
    // valid when later tasks are pushed.
    TMonTask& AddTask(const std::string& dir) {
        FMonitor.Tasks.push_back(std::make_unique<TMonTask>(Job(), dir));
        return *FMonitor.Tasks.back();
    }
    // The expected location repeats the whole source path below a Drv folder in the destination,
    // e.g. name late.txt.gz under source <tmp>/src gives <tmp>/dst/Drv<tmp>/src/late.txt.gz.
    std::string Stored(const std::string& name) const {
        return Dest() + "/Drv" + Source() + "/" + name;
    }
    void RunBackupAndWait() {
        FMonitor.InstantBackup = true;
        FMonitor.Tick();
        ASSERT_TRUE(DeliverUntil(
            FQueue, [this] { return !FMonitor.BackupRunning(); }, 120));
    }

    TempDir FDir;
    TEventQueue FQueue;
    RecordingHost FHost;
    TMonitor FMonitor{FQueue, FHost};
};

// Holds one row: extra lines for the job's directory section, the notifications fed in order, and
// the names expected in the pending list afterwards, in that order.
struct QueueCase {
    const char* name;
    std::string dirSection;
    std::vector<std::pair<TWatchAction, std::string>> events;
    std::vector<std::string> pending;
};

// Rows trace the queueing rules. Added then modified queues a name once, and removal drops it. A
// rename swaps the old name for the new one. Names that differ only in letter case are two
// entries. Exclude=tmp,bak also rejects x.BAK. An empty include list queues nothing. An added name
// that is an existing folder is not queued.
const std::vector<QueueCase> kQueueing = {
    {"ModifiedTwiceQueuedOnce", "", {{waAdded, "a.txt"}, {waModified, "a.txt"}}, {"a.txt"}},
    {"RemovedLeavesTheList", "", {{waModified, "a.txt"}, {waRemoved, "a.txt"}}, {}},
    {"RenameMovesTheName",
     "",
     {{waModified, "a.txt"}, {waRenamedOld, "a.txt"}, {waRenamedNew, "b.txt"}},
     {"b.txt"}},
    {"LetterCaseMakesTwoFiles",
     "",
     {{waModified, "A.txt"}, {waModified, "a.txt"}},
     {"A.txt", "a.txt"}},
    {"ExcludedTypesNeverQueued",
     "BackupMode=1\nExclude=tmp,bak",
     {{waModified, "x.tmp"}, {waModified, "x.BAK"}, {waModified, "x.txt"}},
     {"x.txt"}},
    {"IncludedTypesOnly",
     "BackupMode=0\nInclude=doc",
     {{waModified, "a.doc"}, {waModified, "a.txt"}, {waModified, "noext"}},
     {"a.doc"}},
    {"EmptyIncludeListQueuesNothing", "BackupMode=0\nInclude=", {{waModified, "a.doc"}}, {}},
    {"FolderFilterExcludes",
     "DirFilter=cache,temp\nIncludeDirs=0",
     {{waModified, "cache/a.txt"}, {waModified, "x/temp/b.txt"}, {waModified, "x/c.txt"}},
     {"x/c.txt"}},
    {"RegularFolderFilterIncludes",
     "DirFilter=#^keep\nIncludeDirs=1",
     {{waModified, "keepme/a.txt"}, {waModified, "other/b.txt"}},
     {"keepme/a.txt"}},
    {"SubFolderListIncludes",
     "SubCount=1\nSubDir000=\"docs\"\nIncludeDirs=1",
     {{waModified, "docs/a.txt"}, {waModified, "docs/deep/b.txt"}, {waModified, "other/c.txt"}},
     {"docs/a.txt", "docs/deep/b.txt"}},
    {"FileFilterIncludes",
     "Filter=*.txt\nFilterMode=1",
     {{waModified, "a.txt"}, {waModified, "a.doc"}},
     {"a.txt"}},
    {"ExistingFolderIgnored", "", {{waAdded, "folder"}}, {}},
};

class Queueing : public MonitorTest, public testing::WithParamInterface<QueueCase> {};

TEST_P(Queueing, QueuesWhatPassesTheJobsFilters) {
    const QueueCase& c = GetParam();
    // The folder named "folder" is created so the ExistingFolderIgnored row has a real directory
    // to report as added.
    WriteWatchJob(Job(), Source(), Dest(), "", c.dirSection);
    MakeFolder(Source() + "/folder");
    TMonTask& task = AddTask(Source());
    // The host's lines are printed on failure because they carry the reason a task was not
    // enabled.
    FMonitor.CheckTask(task);
    ASSERT_EQ(task.MonStatus, mtEnabled) << testing::PrintToString(FHost.Lines);
    for (const auto& [action, name] : c.events)
        FMonitor.OnNotify(1, action, name);
    EXPECT_EQ(task.FileList.Items(), c.pending);
    // FileCount must agree with the task's list, so a repeated name counts once and a removed name
    // no longer counts.
    EXPECT_EQ(FMonitor.FileCount, static_cast<int>(c.pending.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, Queueing, testing::ValuesIn(kQueueing),
                         [](const auto& info) { return std::string(info.param.name); });

// make writes the bad job file, or writes nothing for the missing-job row; logged is a fragment
// expected somewhere in the host's log.
struct JobProblem {
    const char* name;
    std::function<void(MonitorTest&, const std::string& job)> make;
    std::string logged;
};

class JobProblems : public MonitorTest, public testing::WithParamInterface<JobProblem> {};

// Task 0 uses the bad job and task 1 a valid job for the same source. Start must still succeed,
// mark only task 0 invalid and leave task 1 watching.
TEST_P(JobProblems, TaskIsInvalidLoggedAndTheOtherTaskIsWatched) {
    const JobProblem& c = GetParam();
    GetParam().make(*this, FDir.File("bad.buj"));
    FMonitor.Tasks.push_back(std::make_unique<TMonTask>(FDir.File("bad.buj"), Source()));
    WriteWatchJob(Job(), Source(), Dest());
    AddTask(Source());
    // An interval of -1 is the value the interval helpers treat as no periodic runs, shown as "on
    // demand".
    ASSERT_EQ(FMonitor.Start(-1), "");
    EXPECT_EQ(FMonitor.Tasks[0]->MonStatus, mtInvalid);
    EXPECT_TRUE(FHost.Logged(c.logged)) << testing::PrintToString(FHost.Lines);
    EXPECT_EQ(FMonitor.Tasks[1]->RunStatus(), rsWatch);
    FMonitor.Stop(nullptr);
}

// The rows cover a job file that was never written, a job whose source is another folder, an
// encrypted job and a destination holding %date%. The last two are rejected as invalid settings.
const std::vector<JobProblem> kJobProblems = {
    {"MissingJob", [](MonitorTest&, const std::string&) {}, "Task not found: "},
    {"FolderNotASource",
     [](MonitorTest& t, const std::string& job) {
         MakeFolder(t.FDir.File("other"));
         WriteWatchJob(job, t.FDir.File("other"), t.FDir.File("dst"));
     },
     "not specified in"},
    {"EncryptedJob",
     [](MonitorTest& t, const std::string& job) {
         WriteWatchJob(job, t.FDir.File("src"), t.FDir.File("dst"), "Encrypt=1");
     },
     "has invalid settings!"},
    {"PlaceholderDestination",
     [](MonitorTest& t, const std::string& job) {
         WriteWatchJob(job, t.FDir.File("src"), t.FDir.File("dst") + "/%date%");
     },
     "has invalid settings!"},
};

INSTANTIATE_TEST_SUITE_P(Table, JobProblems, testing::ValuesIn(kJobProblems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorTest, StartWithoutACheckedTaskIsRefused) {
    WriteWatchJob(Job(), Source(), Dest());
    // Only a disabled task exists, so Start returns the message instead of an empty string and
    // monitoring stays off.
    AddTask(Source()).MonStatus = mtDisabled;
    EXPECT_EQ(FMonitor.Start(30), "Please specify at least one directory to be monitored!");
    EXPECT_FALSE(FMonitor.Monitoring());
}

TEST_F(MonitorTest, UnpluggedDestinationKeepsTheFilesAndWarnsAfterFourPeriodicRuns) {
    WriteWatchJob(Job(), Source(), ":TxNoSuchLabel7:/backup");
    AddTask(Source());
    ASSERT_EQ(FMonitor.Start(5), "");
    WriteBytes(Source() + "/a.txt", "a");
    FMonitor.OnNotify(1, waModified, "a.txt");
    // The test expects 20 Ticks at interval 5 to make four runs, so each Tick counts as one second
    // of the interval.
    for (int tick = 0; tick < 4 * 5; ++tick)
        FMonitor.Tick();
    // A failed file adds a line starting with "  *** " followed by the transfer error, as
    // BackupFile builds it.
    EXPECT_TRUE(FHost.Logged("  *** ")) << testing::PrintToString(FHost.Lines);
    EXPECT_TRUE(FHost.Logged("Drive \"TxNoSuchLabel7\" not ready!"));
    EXPECT_EQ(FMonitor.Tasks[0]->ErrCount, 4);
    // Four failures give exactly one warning, and that warning names the four failed backups.
    ASSERT_EQ(FHost.Warnings.size(), 1u);
    EXPECT_NE(FHost.Warnings[0].find("This was the case with the last 4 backups."),
              std::string::npos)
        << FHost.Warnings[0];
    // The file stays pending after every failure so the next run tries it again.
    EXPECT_EQ(FMonitor.Tasks[0]->FileList.Items(), std::vector<std::string>{"a.txt"});
    // An instant run that also fails warns again, but without the sentence about repeated
    // failures.
    FMonitor.InstantBackup = true;
    FMonitor.Tick();
    ASSERT_EQ(FHost.Warnings.size(), 2u);
    EXPECT_EQ(FHost.Warnings[1].find("This was the case"), std::string::npos);
    FMonitor.Stop(nullptr);
    // Stop's final run fails here as well, and the pending file must still be kept.
    EXPECT_EQ(FMonitor.Tasks[0]->FileList.Count(), 1u) << "the final run lost the file";
}

TEST_F(MonitorTest, StopGivesPendingFilesAFinalRun) {
    // With Compress=1 the file is stored as .gz. The real watcher reports late.txt, and Stop must
    // back it up and empty the count even without a periodic interval.
    WriteWatchJob(Job(), Source(), Dest(), "Compress=1");
    AddTask(Source());
    ASSERT_EQ(FMonitor.Start(-1), "");
    WriteBytes(Source() + "/late.txt", "late");
    ASSERT_TRUE(DeliverUntil(FQueue, [this] { return FMonitor.FileCount == 1; }));
    FMonitor.Stop(nullptr);
    EXPECT_TRUE(fs::exists(Stored("late.txt.gz")));
    EXPECT_EQ(FMonitor.FileCount, 0);
}

} // namespace
} // namespace tx
