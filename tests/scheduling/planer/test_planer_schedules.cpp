// Alternating schedules run day by day against a scripted engine: the subfolder and mode
// of every step, the progress written back to the settings file, and the runs that must
// not start (already done, not begun, bad settings, a gone job, a clock set back).

#include "scheduling/planer/ScheduleCycle.h"
#include "scheduling/planer/ScheduleRun.h"
#include "tests/common/TempDir.h"
#include "tests/scheduling/planer/PlanerFakes.h"

#include <gtest/gtest.h>

namespace tx::test {
namespace {

// Sunday, 13 December 2026.
const int kSunday = DayNumber(2026, 12, 13);

class ScheduleRunTest : public ::testing::Test {
protected:
    ScheduleRunTest() {
        WriteBytes(Job(), "[Global]\n");
        log.Reports.clear();
    }
    std::string Job() const { return dir.File("daily.buj"); }
    std::string Ini() const { return dir.File("TxPlaner.ini"); }

    void Store(TSchedTask schedule) {
        schedule.SName = "Daily";
        if (schedule.Task.empty())
            schedule.Task = Job();
        TPlanerSettings settings;
        settings.Schedules = {TSchedTask{.SName = "Other", .Task = Job()}, schedule};
        WritePlanerSettings(Ini(), settings);
    }
    TSchedTask Stored() const { return ReadPlanerSettings(Ini()).Schedules.at(1); }

    // Runs the schedule as a run started by name would: read from the file, run, written.
    TRunOutcome RunOn(int day, bool batch = true, bool interactive = false) {
        TSchedules schedules = ReadPlanerSettings(Ini()).Schedules;
        TRunContext context{.EnginePath = "/opt/tx/tresorix",
                            .IniName = Ini(),
                            .IsBatch = batch,
                            .IntAct = interactive,
                            .WaitForEngine = true,
                            .Engine = &engine,
                            .Log = &log,
                            .Prompts = &prompts};
        return RunSchedule(context, schedules, 1, " /hide /logmode:1", day);
    }
    // "mode/subfolder" of the engine start 'index'.
    std::string Started(size_t index) const {
        return engine.Option("mode", index) + "/" + engine.Option("backupdir", index);
    }

    TempDir dir;
    FakeEngine engine;
    RecordingLog log;
    ScriptedPrompts prompts;
};

struct DayRow {
    int Day;              // offset from the first day
    const char* Expected; // "mode/subfolder", or "" for no engine start
    int NextCyc;          // the stored counter after the day
};

// Weekly, 2 cycles, Monday first, differential, one run every day from a Sunday on.
TEST_F(ScheduleRunTest, WeeklyScheduleWalksTwoWholeCyclesAndStartsAgain) {
    Store({.Cycles = 2, .Steps = 7, .FirstDay = 1, .Diff = true});
    const std::vector<DayRow> rows = {
        {0, "", 0}, // Sunday: waits for Monday
        {1, "full/BuMo1F", 2},
        {2, "differential/BuTu1D", 3},
        {3, "differential/BuWe1D", 4},
        {4, "differential/BuTh1D", 5},
        {5, "differential/BuFr1D", 6},
        {6, "differential/BuSa1D", 7},
        {7, "differential/BuSu1D", 8},
        {8, "full/BuMo2F", 9},
        {9, "differential/BuTu2D", 10},
        {10, "differential/BuWe2D", 11},
        {11, "differential/BuTh2D", 12},
        {12, "differential/BuFr2D", 13},
        {13, "differential/BuSa2D", 14},
        {14, "differential/BuSu2D", 1},
        {15, "full/BuMo1F", 2},
    };
    for (const DayRow& row : rows) {
        SCOPED_TRACE(row.Day);
        const size_t before = engine.Commands.size();
        RunOn(kSunday + row.Day);
        if (*row.Expected == 0) {
            EXPECT_EQ(engine.Commands.size(), before);
            EXPECT_EQ(log.Reports.back().Id, evWaitsForFirstDay);
        } else {
            ASSERT_EQ(engine.Commands.size(), before + 1);
            EXPECT_EQ(Started(before), row.Expected);
            EXPECT_EQ(Stored().LastDay, kSunday + row.Day);
        }
        EXPECT_EQ(Stored().NextCyc, row.NextCyc);
    }
    EXPECT_EQ(Stored().LastFull, 1);
    EXPECT_EQ(log.Reports.back().Id, evBackupStarted);
    EXPECT_EQ(log.Reports.back().Texts, (std::vector<std::string>{"Daily", Job(), "Full", "2"}));
}

TEST_F(ScheduleRunTest, StepScheduleWalksTwoWholeCycles) {
    Store({.Cycles = 3, .Steps = 5, .FirstDay = 0, .Diff = true});
    const char* expected[] = {"Bu01F", "Bu02D", "Bu03D", "Bu04D", "Bu05D", "Bu06F",
                              "Bu07D", "Bu08D", "Bu09D", "Bu10D", "Bu11F", "Bu12D",
                              "Bu13D", "Bu14D", "Bu15D", "Bu01F", "Bu02D"};
    for (int i = 0; i < 17; ++i)
        RunOn(kSunday + i);
    for (size_t i = 0; i < 17; ++i)
        EXPECT_EQ(engine.Option("backupdir", i), expected[i]) << i;
    EXPECT_EQ(engine.Option("mode", 5), "full");
    EXPECT_EQ(engine.Option("mode", 6), "differential");
    EXPECT_EQ(Stored().NextCyc, 3);
}

struct MarkRow {
    const char* Name;
    TSchedTask Schedule;
    const char* Expected;
};

TEST_F(ScheduleRunTest, SubfolderMarksFollowTheNumberOfSteps) {
    const std::vector<MarkRow> rows = {
        {"99 steps keep two digits",
         {.Cycles = 33, .Steps = 3, .FirstDay = 0, .NextCyc = 4, .Diff = false},
         "full/Bu04F"},
        {"100 steps take three", {.Cycles = 20, .Steps = 5, .FirstDay = 0}, "full/Bu001F"},
        {"incremental step",
         {.Cycles = 20, .Steps = 5, .FirstDay = 0, .NextCyc = 7, .Diff = false},
         "incremental/Bu007I"},
    };
    for (const MarkRow& row : rows) {
        Store(row.Schedule);
        RunOn(kSunday);
        EXPECT_EQ(engine.Option("backupdir", engine.Commands.size() - 1),
                  std::string(row.Expected).substr(std::string(row.Expected).find('/') + 1))
            << row.Name;
    }
}

// A missed day leaves its step out: the later days keep their weekdays and the next
// Monday begins the next cycle with its full backup.
TEST_F(ScheduleRunTest, MissedDayKeepsTheWeekdaysOfTheCycle) {
    Store({.Cycles = 2, .Steps = 7, .FirstDay = 1, .Diff = false});
    RunOn(kSunday + 1);
    RunOn(kSunday + 3); // Tuesday missed
    RunOn(kSunday + 8);
    EXPECT_EQ(Started(0), "full/BuMo1F");
    EXPECT_EQ(Started(1), "incremental/BuWe1I");
    EXPECT_EQ(Started(2), "full/BuMo2F");
    EXPECT_EQ(Stored().NextCyc, 9);
}

// The first day of the second cycle missed: Tuesday first makes (and waits for) the
// cycle's full backup, then its own.
TEST_F(ScheduleRunTest, MissedFirstDayMakesTheFullBackupFirst) {
    Store({.Cycles = 2, .Steps = 7, .FirstDay = 1, .Diff = true});
    for (int day = 1; day <= 7; ++day)
        RunOn(kSunday + day);
    engine.Commands.clear();
    RunOn(kSunday + 9);
    ASSERT_EQ(engine.Commands.size(), 2u);
    EXPECT_EQ(Started(0), "full/BuMo2F");
    EXPECT_EQ(Started(1), "differential/BuTu2D");
    EXPECT_EQ(Stored().LastFull, 8);
    EXPECT_EQ(Stored().NextCyc, 10);
}

TEST_F(ScheduleRunTest, SecondRunOnTheSameDay) {
    Store({.Cycles = 3, .Steps = 5, .FirstDay = 0});
    RunOn(kSunday);
    RunOn(kSunday + 1);
    // Unattended: reported, nothing started.
    RunOn(kSunday + 1);
    EXPECT_EQ(engine.Commands.size(), 2u);
    EXPECT_EQ(log.Reports.back().Id, evAlreadyDone);
    // A person who answers yes repeats the step into the same folder; the counter stays.
    RunOn(kSunday + 1, false, true);
    ASSERT_EQ(engine.Commands.size(), 3u);
    EXPECT_EQ(Started(2), Started(1));
    EXPECT_EQ(Stored().NextCyc, 3);
    ASSERT_EQ(prompts.Questions.size(), 1u);
    // Answered no: nothing.
    prompts.Answer = false;
    RunOn(kSunday + 1, false, true);
    EXPECT_EQ(engine.Commands.size(), 3u);
    // Not interactive: told, nothing started.
    RunOn(kSunday + 1, false, false);
    EXPECT_EQ(engine.Commands.size(), 3u);
    EXPECT_NE(prompts.Infos.back().find("Backup already done for this day!"), std::string::npos);
}

TEST_F(ScheduleRunTest, RepeatOfTheFirstStepGoesBackToTheLast) {
    Store({.Cycles = 3, .Steps = 5, .FirstDay = 0, .NextCyc = 1, .LastDay = kSunday});
    RunOn(kSunday, false, true);
    EXPECT_EQ(Started(0), "differential/Bu15D");
    EXPECT_EQ(Stored().NextCyc, 1);
}

struct RefusedRow {
    const char* Name;
    TSchedTask Schedule;
    int Day;
};

// Stored values that do not fit, a gone job and a clock set back: an error report, no
// engine start, the stored progress as it was.
TEST_F(ScheduleRunTest, RefusedRunsStartNothingAndKeepTheProgress) {
    const std::vector<RefusedRow> rows = {
        {"no cycles", {.Cycles = 0, .Steps = 5, .FirstDay = 0}, kSunday},
        {"5000 steps", {.Cycles = 2, .Steps = 5000, .FirstDay = 0}, kSunday},
        {"too many in all", {.Cycles = 100, .Steps = 7}, kSunday},
        {"counter beyond the cycle",
         {.Cycles = 2, .Steps = 5, .FirstDay = 0, .NextCyc = 11},
         kSunday},
        {"weekday 9", {.Cycles = 2, .Steps = 7, .FirstDay = 9}, kSunday},
        {"job gone",
         {.Task = "/nonexistent/daily.buj", .Cycles = 2, .Steps = 5, .FirstDay = 0},
         kSunday},
        {"clock set back",
         {.Cycles = 2, .Steps = 5, .FirstDay = 0, .NextCyc = 4, .LastDay = kSunday + 3},
         kSunday + 1},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Store(row.Schedule);
        const std::string before = ReadBytes(Ini());
        EXPECT_EQ(RunOn(row.Day).Result, TRunResult::Failed);
        EXPECT_TRUE(engine.Commands.empty());
        EXPECT_EQ(ReadBytes(Ini()), before);
        ASSERT_FALSE(log.Reports.empty());
        EXPECT_EQ(log.Reports.back().Id, evScheduleNotFound);
        EXPECT_TRUE(log.Reports.back().Error);
        RunOn(row.Day, false);
        ASSERT_FALSE(prompts.Errors.empty());
        EXPECT_NE(prompts.Errors.back().find("cannot be run"), std::string::npos);
    }
}

// A failed engine leaves the step due again: the next run writes into the same folder
// instead of going on as if the backup existed.
TEST_F(ScheduleRunTest, FailedEngineKeepsTheStepDue) {
    Store({.Cycles = 3, .Steps = 5, .FirstDay = 0});
    RunOn(kSunday);
    engine.ExitCodes[2] = 3;
    const TRunOutcome failed = RunOn(kSunday + 1);
    EXPECT_EQ(failed.Result, TRunResult::Failed);
    EXPECT_EQ(failed.ExitCode, 3);
    EXPECT_EQ(log.Reports.back().Id, evEngineFailed);
    EXPECT_EQ(log.Reports.back().Texts.front(), "ExitCode = 3");
    EXPECT_EQ(Stored().NextCyc, 2);
    EXPECT_EQ(Stored().LastDay, kSunday);
    RunOn(kSunday + 1);
    EXPECT_EQ(Started(2), Started(1));
    EXPECT_EQ(Stored().NextCyc, 3);
}

TEST_F(ScheduleRunTest, EngineThatCannotStartWritesNothing) {
    Store({.Cycles = 3, .Steps = 5, .FirstDay = 0});
    const std::string before = ReadBytes(Ini());
    engine.StartError = ENOENT;
    EXPECT_EQ(RunOn(kSunday).Result, TRunResult::Failed);
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(log.Reports.back().Id, evEngineFailed);
    EXPECT_TRUE(log.Reports.back().Error);
}

TEST_F(ScheduleRunTest, CommandLineNamesJobStepAndOptions) {
    Store({.Task = dir.File("my job.buj"), .Cycles = 3, .Steps = 5, .FirstDay = 0});
    WriteBytes(dir.File("my job.buj"), "[Global]\n");
    RunOn(kSunday);
    EXPECT_EQ(engine.Commands.at(0),
              "/opt/tx/tresorix \"" + dir.File("my job.buj") +
                  "\" /startapp:txplaner /mode:full /backupdir:Bu01F /force /hide /logmode:1");
}

TEST(ScheduleSettingsTest, OnlyTheFirst99SchedulesAreWritten) {
    TempDir dir;
    TPlanerSettings settings;
    for (int i = 0; i < 105; ++i)
        settings.Schedules.push_back({.SName = "S" + std::to_string(i), .Task = "/j.buj"});
    settings.Schedules[98].Silent = true;
    WritePlanerSettings(dir.File("p.ini"), settings);
    const TPlanerSettings back = ReadPlanerSettings(dir.File("p.ini"));
    ASSERT_EQ(back.Schedules.size(), 99u);
    EXPECT_EQ(back.Schedules[98].SName, "S98");
    EXPECT_TRUE(back.Schedules[98].Silent);
    EXPECT_EQ(FindSchedule(back.Schedules, "s42"), 42);
    EXPECT_EQ(FindSchedule(back.Schedules, "S99"), -1);
}

} // namespace
} // namespace tx::test
