// The OnCalendar= expressions of every trigger kind against systemd's own reading of
// them (systemd-analyze calendar, which needs no running manager): the starts systemd
// computes, less those the wrapper's due check refuses (daily and weekly intervals above
// 1 fire at the nearest superset), are exactly the starts of the suite's own trigger
// arithmetic. And the unit files the suite writes pass systemd-analyze verify.

#include "scheduling/SchedCommandRunner.h"
#include "scheduling/SystemdUnits.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskSchedule.h"
#include "scheduling/WinTask.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

namespace tx {
namespace {

// Builds a TDateTime from calendar fields, with the time of day defaulting to midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s});
}

// Formats local seconds as ISO text with a T between date and time, for example
// 2026-03-01T06:00:00.
std::string Text(int64_t localSeconds) {
    return DateTimeToIsoText(FromLocalSeconds(localSeconds), false);
}

class OnCalendar : public ::testing::Test {
protected:
    // Forces UTC so that local seconds, the trigger arithmetic and the UTC times systemd-analyze
    // prints all agree; TearDown unsets TZ again.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        ::unsetenv("TZ");
        ::tzset();
    }
};

// "    Next elapse: Mon 2026-01-05 08:00:00 UTC" and "       Iter. #2: ..." lines.
std::vector<int64_t> SystemdStarts(const std::string& expression, int64_t base, int iterations) {
    // The T at index 10 of the base text becomes a space for --base-time: 2026-01-07T08:29:59
    // becomes 2026-01-07 08:29:59.
    const TSchedCommandResult result = RunProgramCaptured(
        {{"systemd-analyze", "calendar", "--iterations=" + std::to_string(iterations),
          "--base-time=" + Text(base).replace(10, 1, " "), expression},
         {}});
    EXPECT_TRUE(result.Ok()) << expression << ": " << result.Errors;
    std::vector<int64_t> starts;
    std::istringstream lines(result.Output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("Next elapse:") == std::string::npos &&
            line.find("Iter. #") == std::string::npos)
            continue;
        int y, mo, d, h, mi, s;
        char weekday[8];
        // The value starts after the first colon, that of "Next elapse:" or "Iter. #2:"; the time
        // zone after the seconds is not read, and lines that don't give all seven fields are
        // skipped.
        const char* value = line.c_str() + line.find(':') + 1;
        if (std::sscanf(value, " %7s %d-%d-%d %d:%d:%d", weekday, &y, &mo, &d, &h, &mi, &s) == 7)
            starts.push_back(ToLocalSeconds(At(y, mo, d, h, mi, s)));
    }
    return starts;
}

struct TCalendarRow {
    const char* Name;
    TWinTaskTriggerType Kind;
    std::function<void(TWinTaskTrigger&)> Setup;
    // Marks rows where systemd fires on more days than the trigger (intervals above 1); the due
    // check must refuse the extra days.
    bool Superset;       // systemd fires on more days; the due check refuses the others
    int IterationFactor; // systemd starts needed for each of ours
};

TEST_F(OnCalendar, EveryTriggerKindStartsWhenSystemdSays) {
    // In these masks bit 0 of a weekday mask is Sunday, bit n-1 of a day mask is day n, bit 0 of a
    // month mask is January and weeks run first to fourth, then last, as the row names confirm
    // (0x22 is Monday and Friday).
    const TCalendarRow rows[] = {
        {"one time", ttTime, [](auto&) {}, false, 1},
        {"daily", ttDaily, [](auto&) {}, false, 1},
        {"every 3 days", ttDaily, [](auto& t) { t.SetDaysInterval(3); }, true, 3},
        {"weekly Monday and Friday", ttWeekly, [](auto& t) { t.SetDaysOfWeek(0x22); }, false, 1},
        {"every 2 weeks Sunday and Wednesday", ttWeekly,
         [](auto& t) {
             t.SetDaysOfWeek(0x09);
             t.SetWeeksInterval(2);
         },
         true, 2},
        {"monthly 1, 15, 31 of Jan, Feb, Apr, Dec", ttMonthly,
         [](auto& t) {
             t.SetDaysOfMonth(1 | 1 << 14 | 1 << 30);
             t.SetMonthsOfYear(0x80B);
         },
         false, 1},
        {"monthly on the last day", ttMonthly,
         [](auto& t) {
             t.SetDaysOfMonth(1 << 9);
             t.SetRunOnLastDayOfMonth(true);
         },
         false, 1},
        {"29 February", ttMonthly,
         [](auto& t) {
             t.SetDaysOfMonth(1 << 28);
             t.SetMonthsOfYear(0x002);
         },
         false, 1},
        {"first and third Monday", ttMonthlyDow,
         [](auto& t) {
             t.SetWeeksOfMonth(0x05);
             t.SetDaysOfWeek(0x02);
         },
         false, 1},
        {"last Friday and Saturday of January and July", ttMonthlyDow,
         [](auto& t) {
             t.SetWeeksOfMonth(0x10);
             t.SetDaysOfWeek(0x60);
             t.SetMonthsOfYear(0x041);
         },
         false, 1},
        {"fourth and last Sunday", ttMonthlyDow,
         [](auto& t) {
             t.SetWeeksOfMonth(0x18);
             t.SetDaysOfWeek(0x01);
         },
         false, 1},
    };
    constexpr int kStarts = 12;
    for (const TCalendarRow& row : rows) {
        TWinTask task(std::make_shared<TTaskDefinition>());
        TWinTaskTrigger& trigger = task.NewTrigger(row.Kind);
        // The base is one second before the 08:30 start, so that start is the first one counted.
        trigger.SetStartTime(At(2026, 1, 7, 8, 30)); // a Wednesday
        row.Setup(trigger);
        const TTriggerObj& obj = trigger.Object();
        const int64_t base = ToLocalSeconds(At(2026, 1, 7, 8, 29, 59));

        // Collects up to 12 starts, each search beginning one second after the previous start; a
        // one-time trigger returns kNoTime after its single start.
        std::vector<int64_t> ours;
        for (int64_t at = NextTriggerStart(obj, base); at != kNoTime && ours.size() < kStarts;
             at = NextTriggerStart(obj, at + 1))
            ours.push_back(at);

        // Joins systemd's starts over all expressions, sorted and without duplicates; for a
        // superset row systemd is asked for more, e.g. 12 × 3 = 36 for every 3 days, so enough due
        // days remain.
        std::set<int64_t> fired;
        const auto expressions = OnCalendarExpressions(obj);
        ASSERT_FALSE(expressions.empty()) << row.Name;
        for (const std::string& expression : expressions)
            for (int64_t at : SystemdStarts(expression, base, kStarts * row.IterationFactor))
                fired.insert(at);
        // A systemd start is due when the trigger arithmetic, asked from that very second, returns
        // that second; due is capped at the number of our starts.
        std::vector<int64_t> due;
        for (int64_t at : fired)
            if (NextTriggerStart(obj, at) == at && due.size() < ours.size())
                due.push_back(at);
        std::vector<std::string> oursText, dueText;
        for (int64_t at : ours)
            oursText.push_back(Text(at));
        for (int64_t at : due)
            dueText.push_back(Text(at));
        EXPECT_EQ(oursText, dueText) << row.Name << " (" << expressions.front() << ")";
        EXPECT_EQ(ours.size(), row.Kind == ttTime ? 1u : size_t{kStarts}) << row.Name;
        // True only when systemd fired at a second before the last due start that the due check
        // refused; this must match the row's Superset flag.
        const bool refusedSome =
            fired.size() > due.size() && std::any_of(fired.begin(), fired.end(), [&](int64_t at) {
                return at < due.back() && NextTriggerStart(obj, at) != at;
            });
        EXPECT_EQ(refusedSome, row.Superset) << row.Name;
    }
}

// The end of a trigger ends its starts; the start boundary holds back the first.
TEST_F(OnCalendar, StartAndEndBoundaries) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    TWinTaskTrigger& daily = task.NewTrigger(ttDaily);
    daily.SetStartTime(At(2026, 3, 1, 6, 0));
    daily.SetEndTime(At(2026, 3, 3, 12, 0));
    const TTriggerObj& obj = daily.Object();
    const int64_t from = ToLocalSeconds(At(2026, 1, 1));
    // Searching from January 1 finds nothing before the trigger's own start on March 1 at 06:00.
    EXPECT_EQ(Text(NextTriggerStart(obj, from)), "2026-03-01T06:00:00");
    // The search starts one second after the March 3 06:00 start, and the next daily start on
    // March 4 lies past the 12:00 end on March 3, so nothing is left.
    EXPECT_EQ(NextTriggerStart(obj, ToLocalSeconds(At(2026, 3, 3, 6, 0, 1))), kNoTime);
}

// Repetition: every 20 minutes for an hour after each start, then the next day.
TEST_F(OnCalendar, RepetitionWithinItsDuration) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    TWinTaskTrigger& daily = task.NewTrigger(ttDaily);
    daily.SetStartTime(At(2026, 3, 1, 6, 0));
    // Repeats every 1200 s (20 minutes) for 3600 s: 06:00, 06:20 and 06:40, while 07:00, at the
    // end of the hour, is not a start.
    daily.SetInterval(1200);
    daily.SetDuration(3600);
    std::vector<std::string> starts;
    for (int64_t at = NextTriggerStart(daily.Object(), ToLocalSeconds(At(2026, 3, 1)));
         starts.size() < 5; at = NextTriggerStart(daily.Object(), at + 1))
        starts.push_back(Text(at));
    EXPECT_EQ(starts, (std::vector<std::string>{"2026-03-01T06:00:00", "2026-03-01T06:20:00",
                                                "2026-03-01T06:40:00", "2026-03-02T06:00:00",
                                                "2026-03-02T06:20:00"}));
}

TEST_F(OnCalendar, UnitsPassSystemdVerify) {
    test::TempDir dir;
    const std::string runtime = dir.File("runtime");
    std::filesystem::create_directory(runtime);
    // systemd-analyze verify --user looks for a runtime directory, so one readable only by its
    // owner is provided in the temporary folder.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    TWinTask task(std::make_shared<TTaskDefinition>());
    task.Settings().SetRunIfMissed(true);
    task.Settings().SetWakeToRun(true);
    task.Settings().SetExecutionTimeLimit(2);
    TWinTaskTrigger& weekly = task.NewTrigger(ttWeekly);
    weekly.SetStartTime(At(2026, 1, 7, 8, 30));
    // Monday to Friday, which the OnCalendar line checked below confirms.
    weekly.SetDaysOfWeek(0x3E);
    weekly.SetRandomDelay(300);
    weekly.SetInterval(900);
    weekly.SetDuration(7200);
    TWinTaskTrigger& monthly = task.NewTrigger(ttMonthlyDow);
    monthly.SetStartTime(At(2026, 1, 7, 20, 0));
    monthly.SetWeeksOfMonth(0x1F);
    monthly.SetDaysOfWeek(0x01);
    task.NewTrigger(ttBoot).SetDelay(120);
    task.NewTrigger(ttLogon);
    task.NewTrigger(ttTime).SetStartTime(At(2026, 2, 1, 9, 15));

    // The % and $ in the name test escaping: the service must carry them doubled, as %% and $$.
    const std::string name = "Mail backup 100% $HOME";
    const TUnitFiles files =
        MakeUnitFiles(name, task.Definition(), TX_BIN_DIR "/tresorix-task", dir.File("store dir"));
    const std::string timer = dir.File(TimerUnitName(name));
    const std::string service = dir.File(ServiceUnitName(name));
    test::WriteBytes(timer, files.Timer);
    test::WriteBytes(service, files.Service);
    const TSchedCommandResult result =
        RunProgramCaptured({{"systemd-analyze", "verify", "--user", timer, service}, {}});
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(result.Ok()) << result.Errors;
    // Not only must verify succeed, it must print no warnings about either unit.
    EXPECT_EQ(result.Errors, "") << files.Timer << files.Service;
    EXPECT_NE(files.Timer.find("OnCalendar=Mon,Tue,Wed,Thu,Fri *-*-* 08:30:00\n"),
              std::string::npos);
    EXPECT_NE(files.Timer.find("OnCalendar=Sun *-*~07/1 20:00:00\n"), std::string::npos);
    // The repetition interval of 900 s appears as OnUnitActiveSec, and SetRunIfMissed as
    // Persistent=true.
    EXPECT_NE(files.Timer.find("OnUnitActiveSec=900\n"), std::string::npos);
    EXPECT_NE(files.Timer.find("Persistent=true\n"), std::string::npos);
    EXPECT_NE(files.Service.find("run \"Mail backup 100%% $$HOME\"\n"), std::string::npos);
    EXPECT_NE(files.Service.find("RuntimeMaxSec=7200\n"), std::string::npos);
}

} // namespace
} // namespace tx
