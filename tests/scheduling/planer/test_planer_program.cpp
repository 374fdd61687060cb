// TxPlaner started as its scheduled task starts it (a schedule name, no display, no
// terminal), with the real engine on a real job: day by day, each step's backup lands in
// its own folder and holds what that step must hold.

#include "scheduling/planer/ScheduleCycle.h"
#include "scheduling/planer/ScheduleList.h"
#include "tests/engine/EngineFixture.h"

#include <ctime>
#include <unistd.h>

namespace tx::test {
namespace {

class PlanerProgramTest : public EngineTest {
protected:
    void SetUp() override {
        WriteFile(Profile() + "/Mail/Inbox", MailText(20000, 1));
        WriteFile(Profile() + "/Mail/Sent", MailText(9000, 2));
        WriteFile(Profile() + "/prefs.js", "user_pref(\"a\", 1);\n");
        // Stored uncompressed, so the test reads each step's copies as they are.
        WriteBackupJob({{"Compress", "0"}});
        TPlanerSettings settings;
        settings.Schedules = {{.SName = "Mail daily",
                               .Task = JobFile(),
                               .Cycles = 2,
                               .Steps = 5,
                               .FirstDay = 0,
                               .Diff = false}};
        fs::create_directories(home.Below(".config/Tresorix6"));
        WritePlanerSettings(Ini(), settings);
    }
    std::string Ini() const { return home.Below(".config/Tresorix6/TxPlaner.ini"); }

    // Runs TxPlaner on the given day as a timer would: no display, no terminal.
    int Planer(const std::string& day, const std::string& args = "\"Mail daily\"") {
        std::string out;
        const int rc = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                             "TXPLANER_TEST_TODAY=" +
                                 day + " " + Quote(std::string(TX_BIN_DIR) + "/txplaner") + " " +
                                 args + " 2>&1",
                             &out);
        lastOutput = out;
        return rc;
    }
    // The profile's files in the step's backup folder.
    std::map<std::string, Entry> StepFiles(const std::string& step) const {
        const std::string root = StoredProfile(Dest() + "/" + step);
        return fs::exists(root) ? Tree(root) : std::map<std::string, Entry>();
    }
    TSchedTask Stored() const { return ReadPlanerSettings(Ini()).Schedules.at(0); }
};

TEST_F(PlanerProgramTest, FullBackupOnDayOneThenOnlyTheChangedFile) {
    // The engine counts a file as changed when its status changed in the second its last
    // run began or later: the files written above must lie in an earlier second.
    for (const std::time_t written = std::time(nullptr); std::time(nullptr) == written;)
        ::usleep(20000);
    ASSERT_EQ(Planer("2026-12-14"), 0) << lastOutput;
    const auto full = StepFiles("Bu01F");
    EXPECT_EQ(full.size(), 3u) << lastOutput;
    EXPECT_EQ(full.at("Mail/Inbox").Data, MailText(20000, 1));
    EXPECT_EQ(Stored().NextCyc, 2);
    EXPECT_EQ(Stored().LastDay, DayNumber(2026, 12, 14));

    // Changed after the first run: its time lies ahead of that run's start.
    WriteFile(Profile() + "/Mail/Sent", "a new message\n");
    const timespec later[2] = {{std::time(nullptr) + 120, 0}, {std::time(nullptr) + 120, 0}};
    ::utimensat(AT_FDCWD, (Profile() + "/Mail/Sent").c_str(), later, 0);

    // The same day again: already done, nothing new.
    ASSERT_EQ(Planer("2026-12-14"), 0) << lastOutput;
    EXPECT_FALSE(fs::exists(Dest() + "/Bu02I"));

    ASSERT_EQ(Planer("2026-12-15"), 0) << lastOutput;
    const auto incremental = StepFiles("Bu02I");
    ASSERT_EQ(incremental.size(), 1u) << lastOutput;
    EXPECT_EQ(incremental.begin()->first, "Mail/Sent");
    EXPECT_EQ(incremental.begin()->second.Data, "a new message\n");
    EXPECT_EQ(StepFiles("Bu01F"), full);
    EXPECT_EQ(Stored().NextCyc, 3);
}

// Runs that cannot be made end with an error, start no backup and keep the progress.
TEST_F(PlanerProgramTest, RunsThatCannotBeMadeFailAndKeepTheProgress) {
    ASSERT_EQ(Planer("2026-12-14"), 0) << lastOutput;
    const std::string before = ReadBytes(Ini());
    const auto full = StepFiles("Bu01F");
    struct Row {
        const char* Name;
        std::function<void()> Break;
        const char* Args;
    };
    const std::vector<Row> rows = {
        {"unknown schedule", [] {}, "Weekly"},
        {"clock set back", [] {}, "\"Mail daily\""},
        {"job file gone", [&] { fs::remove(JobFile()); }, "\"Mail daily\""},
    };
    const char* days[] = {"2026-12-15", "2026-12-13", "2026-12-15"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Name);
        rows[i].Break();
        EXPECT_NE(Planer(days[i], rows[i].Args), 0) << lastOutput;
        EXPECT_EQ(ReadBytes(Ini()), before);
        EXPECT_FALSE(fs::exists(Dest() + "/Bu02I"));
        EXPECT_EQ(StepFiles("Bu01F"), full);
    }
}

// The engine fails (its destination cannot be made): the failure is the program's exit
// code and the step stays due.
TEST_F(PlanerProgramTest, FailingEngineLeavesTheStepDue) {
    WriteBytes(Dest(), "a file where the destination folder belongs");
    EXPECT_NE(Planer("2026-12-14"), 0) << lastOutput;
    EXPECT_EQ(Stored().NextCyc, 0);
    EXPECT_EQ(Stored().LastDay, 0);
    EXPECT_EQ(ReadBytes(Dest()), "a file where the destination folder belongs");
}

} // namespace
} // namespace tx::test
