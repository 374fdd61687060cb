// The interval as the window shows it, the texts of the next-backup box, the command line,
// the settings file and the start-on-logon launcher.

#include "tests/formats/PeerTools.h"
#include "tests/watchdog/WatchdogFixture.h"
#include "watchdog/Autostart.h"
#include "watchdog/IntervalText.h"
#include "watchdog/WatchdogOptions.h"
#include "watchdog/WatchdogSettings.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Checks helpers behind the watchdog's window and settings. These cover converting stored interval
// seconds to and from the checkbox, unit and value shown, the next-backup box texts, command-line
// switch parsing, writing and reading the settings file, and the autostart launcher. Each test
// calls free functions directly on plain values or an in-memory ini. The launcher test is the
// exception: it writes under a temporary config folder.
TEST(IntervalControls, StoredSecondsAsShown) {
    struct Row {
        int seconds;
        TIntervalControls shown;
        int back;
    };
    // Seconds that do not divide evenly round down to the largest whole unit, so 7300 shows 2
    // hours and reads back as 7200, and 330 shows 5 minutes and reads back as 300. 5400 stays as
    // 90 minutes because it is not a whole number of hours. Both -1 and 0 show as not periodic
    // with 10 minutes preset and read back as -1.
    const std::vector<Row> rows = {
        {5400, {true, iuMinutes, 90}, 5400}, {7300, {true, iuHours, 2}, 7200},
        {45, {true, iuSeconds, 45}, 45},     {-1, {false, iuMinutes, 10}, -1},
        {0, {false, iuMinutes, 10}, -1},     {330, {true, iuMinutes, 5}, 300},
        {3600, {true, iuHours, 1}, 3600},    {1800, {true, iuMinutes, 30}, 1800},
    };
    for (const Row& r : rows) {
        const TIntervalControls c = IntervalControlsOf(r.seconds);
        EXPECT_EQ(c.Periodic, r.shown.Periodic) << r.seconds;
        EXPECT_EQ(c.Unit, r.shown.Unit) << r.seconds;
        EXPECT_EQ(c.Value, r.shown.Value) << r.seconds;
        EXPECT_EQ(IntervalSeconds(c), r.back) << r.seconds;
    }
}

TEST(NextBackupTexts, TimeLeftPendingAndOrdinals) {
    // Below 600 seconds both minutes and seconds appear, from 600 only minutes, and from an hour
    // hours and minutes. So 3599 shows 59 m and drops the seconds, and 3700 shows "1 h1 m" with no
    // blank after h.
    const std::vector<std::pair<int, std::string>> times = {
        {-1, "on demand"}, {0, "0 s"},    {59, "59 s"},   {60, "1 m 0 s"},
        {599, "9 m 59 s"}, {600, "10 m"}, {3599, "59 m"}, {3700, "1 h1 m"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(TimeLeftText(seconds), text) << seconds;
    EXPECT_EQ(PendingText(0), "No files");
    EXPECT_EQ(PendingText(1), "1 file");
    EXPECT_EQ(PendingText(12), "12 files");
    // Each ordinal ends with a blank, and 11 takes th rather than st.
    EXPECT_EQ(OrdinalText(1) + OrdinalText(2) + OrdinalText(3) + OrdinalText(11),
              "1st 2nd 3rd 11th ");
}

TEST(WatchdogOptions, SlashOrDashInAnyCase) {
    // A switch may start with / or - in any letter case, and a word with neither prefix is
    // ignored, so "hide" leaves Hide false.
    const TWatchdogOptions o = ParseWatchdogOptions({"/HIDE", "-force", "plain", "-Dark"});
    EXPECT_TRUE(o.Hide);
    EXPECT_TRUE(o.Force);
    EXPECT_TRUE(o.Dark);
    EXPECT_FALSE(ParseWatchdogOptions({"hide"}).Hide);
}

TEST(WatchdogSettingsFile, KeepsTwentyFiveTasksWithTheirPendingFiles) {
    TempDir dir;
    WriteBytes(dir.File("job.buj"), "[Global]\n");
    std::vector<TSavedTask> tasks;
    // Writes 26 tasks, while the settings file keeps only 25, as Count and the absent Monitor25
    // section show.
    for (int i = 0; i < 26; ++i)
        tasks.push_back({.BackupTask = dir.File("job.buj"),
                         .Directory = "/data/" + std::to_string(i),
                         .RetainBak = i % 4,
                         .Enabled = i % 2 == 0,
                         .Files = {"a.txt", "sub/b c.txt"}});
    // Reading drops a task whose job file is gone, so 24 of the 25 remain and index 3 now holds
    // the task written for /data/4.
    tasks[3].BackupTask = dir.File("gone.buj");
    TMemIniFile ini;
    WriteWatchdogSettings(ini, {.Interval = 45, .SysTray = true}, tasks);
    EXPECT_EQ(ini.ReadInteger("Config", "Count", 0), 25);
    EXPECT_FALSE(ini.SectionExists("Monitor25"));
    const std::vector<TSavedTask> read = ReadSavedTasks(ini);
    ASSERT_EQ(read.size(), 24u) << "a task whose job is gone is dropped";
    EXPECT_EQ(read[3].Directory, "/data/4");
    EXPECT_EQ(read[3].Files, (std::vector<std::string>{"a.txt", "sub/b c.txt"}));
    // read[1] is task 1: RetainBak is 1 % 4 = 1 and Enabled is false because 1 is odd.
    EXPECT_EQ(read[1].RetainBak, 1);
    EXPECT_FALSE(read[1].Enabled);
    const TWatchdogConfig config = ReadWatchdogConfig(ini, "/jobs");
    EXPECT_EQ(config.Interval, 45);
    EXPECT_TRUE(config.SysTray);
}

TEST(WatchdogSettingsFile, EngineDefaultsAppendTheBuiltInList) {
    TMemIniFile engine;
    engine.SetText("[Config]\nNoCompress=abc\n");
    // The file's NoCompress value comes first and the built-in list follows after a comma; the log
    // folder defaults to the settings folder passed in.
    const TEngineDefaults d = ReadEngineDefaults(engine, "/settings/", true);
    EXPECT_EQ(d.DriveId, "Lw?");
    EXPECT_TRUE(d.NoCompress.starts_with("abc,7z,")) << d.NoCompress;
    EXPECT_EQ(d.LogDir, "/settings/");
}

// XDG_CONFIG_HOME is set for the whole process, so the launcher lands in the temporary folder. The
// blank in the path forces quoting in Exec, the file must pass desktop-file-validate, and a second
// removal still returns 0.
TEST(Autostart, LauncherRunsTheProgramHiddenAndForced) {
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    EXPECT_FALSE(AutostartExists());
    ASSERT_EQ(WriteAutostart("/opt/my tools/txwatchdog", "TxWatchdog 6.0.0"), 0);
    EXPECT_EQ(AutostartFile(), dir.File("config/autostart/txwatchdog.desktop"));
    const std::string text = ReadBytes(AutostartFile());
    EXPECT_NE(text.find("Exec=\"/opt/my tools/txwatchdog\" /hide /force\n"), std::string::npos)
        << text;
    EXPECT_EQ(test::Shell("desktop-file-validate " + test::Quote(AutostartFile()) + " >/dev/null"),
              0);
    EXPECT_EQ(RemoveAutostart(), 0);
    EXPECT_FALSE(AutostartExists());
    EXPECT_EQ(RemoveAutostart(), 0);
}

} // namespace
} // namespace tx
