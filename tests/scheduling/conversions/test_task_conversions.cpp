// The scheduler classes' conversions: duration and date-time texts, the values exchanged
// with the service, the accepted ranges of trigger properties, trigger descriptions,
// exec-path quotes, and definitions written as XML and read back.

#include "scheduling/TaskConversions.h"
#include "scheduling/TaskXml.h"
#include "scheduling/WinTask.h"

#include <gtest/gtest.h>

#include <functional>

namespace tx {
namespace {

// Builds a TDateTime from calendar fields through EncodeDateTime, with the time fields defaulting
// to zero, so At(2026, 1, 5) is midnight of that day; every expected date value in these tests
// comes from here.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s});
}

// Pairs a duration text with its seconds; one test reads the rows text to seconds and the other
// seconds to text.
struct TDurationRow {
    const char* Text;
    int64_t Seconds;
};

// Rows show how the parser reads: it stops after a day count, so "P1DT2H" gives only 86400. Text
// without a leading P gives 0, and so does an H in the day part. Numbers keep 16 bits, so 70000
// becomes 70000 & 0xFFFF = 4464.
TEST(TaskConversions, DurationTextToSeconds) {
    const TDurationRow rows[] = {
        {"P1DT2H", 86400}, // days end the reading: the time part is ignored
        {"PT90M", 5400},   {"", 0},           {"PT1H1M1S", 3661},
        {"P3D", 259200},   {"T1H", 0}, // no leading P
        {"P1H", 0},                    // a number not followed by D in the day part
        {"PT", 0},         {"PT72H", 259200}, {"PT70000S", 70000 & 0xFFFF}, // 16-bit numbers
    };
    for (const TDurationRow& row : rows)
        EXPECT_EQ(IsoDurationToSeconds(row.Text), row.Seconds) << row.Text;
}

// Zero gives the empty text. A value of a day or more is written as whole days only, so 90000
// seconds (one day and one hour) becomes "P1D".
TEST(TaskConversions, SecondsToDurationText) {
    const TDurationRow rows[] = {
        {"", 0},        {"PT23H59M59S", 86399}, {"PT1H1M1S", 3661},
        {"PT1M", 60},   {"P1D", 90000}, // the rest below a day is dropped
        {"PT1H", 3600}, {"P2D", 172800},        {"PT5S", 5},
    };
    for (const TDurationRow& row : rows)
        EXPECT_EQ(SecondsToIsoDuration(row.Seconds), row.Text) << row.Seconds;
}

// Value is the expected result, and Zone tells whether the text carried a zone marker.
struct TDateRow {
    const char* Text;
    TDateTime Value;
    bool Zone;
};

// IsoTextToDateTime returns the value and reports a zone through its reference argument. "Z" and
// "+01:00" both give 08:30 with the zone set, so the offset is not applied. February 30, month 13
// and the empty text give 0 with no zone.
TEST(TaskConversions, DateTimeTextToValue) {
    const TDateRow rows[] = {
        {"2025-05-15T08:30:00Z", At(2025, 5, 15, 8, 30), true}, // zone kept, offset not applied
        {"2025-05-15T08:30:00+01:00", At(2025, 5, 15, 8, 30), true},
        {"2025-05-15T08:30:00", At(2025, 5, 15, 8, 30), false},
        {"2025-02-30T08:00:00", 0, false}, // no such day
        {"2024-02-29T23:59:59", At(2024, 2, 29, 23, 59, 59), false},
        {"2025-13-01T00:00:00", 0, false},
        {"", 0, false},
    };
    for (const TDateRow& row : rows) {
        // Starts false for each row, so a row expecting false passes only if the call leaves it
        // unset.
        bool zone = false;
        EXPECT_DOUBLE_EQ(IsoTextToDateTime(row.Text, zone), row.Value) << row.Text;
        EXPECT_EQ(zone, row.Zone) << row.Text;
    }
}

// Without the zone flag no suffix is written, and with it the suffix follows the TZ environment
// variable. TZ is unset at the end so later tests see the default zone.
TEST(TaskConversions, DateTimeValueToText) {
    EXPECT_EQ(DateTimeToIsoText(At(2025, 5, 15, 8, 30), false), "2025-05-15T08:30:00");
    // A value as small as 0.5 gives the empty text rather than a date.
    EXPECT_EQ(DateTimeToIsoText(0.5, false), "");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // tzset after setenv makes the C library read the new TZ. Under UTC the suffix is "Z".
    EXPECT_EQ(DateTimeToIsoText(At(2025, 5, 15, 8, 30), true), "2025-05-15T08:30:00Z");
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    // EST5 is five hours behind UTC, so the suffix is "-05:00".
    EXPECT_EQ(DateTimeToIsoText(At(2025, 5, 15, 8, 30), true), "2025-05-15T08:30:00-05:00");
    ::unsetenv("TZ");
    ::tzset();
}

// A start read with a zone makes the trigger write its times with the zone.
TEST(TaskConversions, TriggerKeepsTheZoneOfATimeItRead) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The task wraps a shared definition, which SetXmlText fills from the text.
    TWinTask task(std::make_shared<TTaskDefinition>());
    task.SetXmlText("<Task><Triggers><TimeTrigger><StartBoundary>2025-05-15T08:30:00Z"
                    "</StartBoundary></TimeTrigger></Triggers></Task>");
    TWinTaskTrigger& trigger = task.Triggers(0);
    // The zone flag stays off until the start time is read and switches on after the read, so the
    // order of these checks matters.
    EXPECT_FALSE(trigger.UseTimeZone());
    EXPECT_DOUBLE_EQ(trigger.StartTime(), At(2025, 5, 15, 8, 30));
    EXPECT_TRUE(trigger.UseTimeZone());
    // With the flag now on and TZ set to UTC, the end boundary is written with a "Z".
    trigger.SetEndTime(At(2025, 6, 1));
    EXPECT_EQ(trigger.Object().EndBoundary, "2025-06-01T00:00:00Z");
    ::unsetenv("TZ");
    ::tzset();
}

// Stored dates use month/day/two-digit year plus the time. Dates before 2000 give the empty text,
// and unreadable text reads as 0.
TEST(TaskConversions, StoredDateTimeShowsNothingBefore2000) {
    EXPECT_EQ(StoredDateTimeText(At(1999, 12, 31, 23, 59, 59)), "");
    EXPECT_EQ(StoredDateTimeText(At(2026, 1, 5, 8, 0)), "01/05/26 08:00:00");
    EXPECT_DOUBLE_EQ(ReadStoredDateTime("01/05/26 08:00:00"), At(2026, 1, 5, 8, 0));
    EXPECT_DOUBLE_EQ(ReadStoredDateTime("no date"), 0);
}

// RoundTrip turns a raw value read from the service into its enum and back into the value written
// again. Cases pairs each read value with the value expected back.
struct TValueRow {
    const char* Name;
    std::function<int(int)> RoundTrip; // value read back -> value written again
    std::vector<std::pair<int, int>> Cases;
};

// Values outside a type's set fall back to one value. Action type 3 and -1 become 0, and trigger
// types 10 and 99 become 12. Compatibility 6 becomes 4, and logon type 7 and -3 become 0.
// Priorities 2, 4, 6 and 8 move to 3, 5, 5 and 7. Service states 1 to 4 map to statuses, and
// others give tsUnknown.
TEST(TaskConversions, ValuesReadBackFromTheService) {
    const TValueRow rows[] = {
        {"action type",
         [](int v) { return ActionTypeValue(ActionTypeFromValue(v)); },
         {{0, 0}, {5, 5}, {6, 6}, {7, 7}, {3, 0}, {-1, 0}}},
        {"trigger type",
         [](int v) { return TriggerTypeValue(TriggerTypeFromValue(v)); },
         {{0, 0}, {9, 9}, {10, 12}, {11, 11}, {12, 12}, {99, 12}}},
        {"compatibility",
         [](int v) { return CompatibilityValue(CompatibilityFromValue(v)); },
         {{0, 0}, {3, 3}, {4, 4}, {6, 4}}},
        {"priority",
         [](int v) { return PriorityValue(PriorityFromValue(v)); },
         {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 5}, {6, 5}, {7, 7}, {8, 7}, {9, 9}, {10, 10}}},
        {"logon type",
         [](int v) { return LogonTypeValue(LogonTypeFromValue(v)); },
         {{0, 0}, {1, 1}, {6, 6}, {7, 0}, {-3, 0}}},
        {"status",
         [](int v) { return static_cast<int>(StatusFromServiceState(v)); },
         {{1, tsDisabled},
          {2, tsQueued},
          {3, tsReady},
          {4, tsRunning},
          {0, tsUnknown},
          {5, tsUnknown}}},
    };
    for (const TValueRow& row : rows)
        for (const auto& [read, written] : row.Cases)
            EXPECT_EQ(row.RoundTrip(read), written) << row.Name << " " << read;
}

// A task with one trigger of the kind, its start on 2026-01-05 08:00 (a Monday).
struct TTriggerTask {
    // Task is declared before Trigger, so it is built first and Trigger can refer into the object
    // it owns on the heap.
    std::unique_ptr<TWinTask> Task =
        std::make_unique<TWinTask>(std::make_shared<TTaskDefinition>());
    TWinTaskTrigger& Trigger;
    // NewTrigger returns a reference to the trigger it adds. Every trigger gets the same start,
    // which the description texts rely on for "08:00" and "01/05/26".
    explicit TTriggerTask(TWinTaskTriggerType type) : Trigger(Task->NewTrigger(type)) {
        Trigger.SetStartTime(At(2026, 1, 5, 8, 0));
    }
};

// One trigger property's checks. Set and Get use int64_t so one row type serves setters taking
// int, int32_t and 64-bit values.
struct TRangeRow {
    const char* Property;
    TWinTaskTriggerType Kind;
    std::function<void(TWinTaskTrigger&, int64_t)> Set;
    std::function<int64_t(const TWinTaskTrigger&)> Get;
    // Each must read back unchanged, and the first is also written to a trigger of OtherKind.
    std::vector<int64_t> Accepted;
    std::vector<int64_t> Refused;  // leave the value unchanged
    TWinTaskTriggerType OtherKind; // reads 0 and ignores writes
};

// Accepted values are written and read back first. Refused writes must then leave the last
// accepted value in place, and a trigger of another kind must read 0 after a write. 0x80000001
// cast to int32_t is negative and refused. RandomDelay and Delay list no refused values.
TEST(TaskConversions, TriggerPropertiesAcceptTheirRangesOnly) {
    const TRangeRow rows[] = {
        {"DaysInterval",
         ttDaily,
         [](auto& t, int64_t v) { t.SetDaysInterval(int(v)); },
         [](auto& t) { return t.DaysInterval(); },
         {1, 65535},
         {0, -1, 65536},
         ttWeekly},
        {"DaysOfWeek",
         ttWeekly,
         [](auto& t, int64_t v) { t.SetDaysOfWeek(int(v)); },
         [](auto& t) { return t.DaysOfWeek(); },
         {1, 127},
         {0, 128},
         ttDaily},
        {"WeeksInterval",
         ttWeekly,
         [](auto& t, int64_t v) { t.SetWeeksInterval(int(v)); },
         [](auto& t) { return t.WeeksInterval(); },
         {1, 52},
         {0, -2},
         ttMonthly},
        {"DaysOfMonth",
         ttMonthly,
         [](auto& t, int64_t v) { t.SetDaysOfMonth(int32_t(v)); },
         [](auto& t) { return t.DaysOfMonth(); },
         {1, 0x7FFFFFFF},
         {0, static_cast<int32_t>(0x80000001u)},
         ttMonthlyDow},
        {"MonthsOfYear",
         ttMonthlyDow,
         [](auto& t, int64_t v) { t.SetMonthsOfYear(int(v)); },
         [](auto& t) { return t.MonthsOfYear(); },
         {1, 4095},
         {0, 4096},
         ttWeekly},
        {"WeeksOfMonth",
         ttMonthlyDow,
         [](auto& t, int64_t v) { t.SetWeeksOfMonth(int(v)); },
         [](auto& t) { return t.WeeksOfMonth(); },
         {1, 31},
         {0, 32},
         ttMonthly},
        {"RandomDelay",
         ttTime,
         [](auto& t, int64_t v) { t.SetRandomDelay(v); },
         [](auto& t) { return t.RandomDelay(); },
         {30, 3600},
         {},
         ttBoot},
        {"Delay",
         ttLogon,
         [](auto& t, int64_t v) { t.SetDelay(v); },
         [](auto& t) { return t.Delay(); },
         {30, 5400},
         {},
         ttDaily},
    };
    for (const TRangeRow& row : rows) {
        TTriggerTask task(row.Kind);
        for (int64_t value : row.Accepted) {
            row.Set(task.Trigger, value);
            EXPECT_EQ(row.Get(task.Trigger), value) << row.Property << " " << value;
        }
        // Taken after the accepted loop, so it holds the last accepted value, for example 65535
        // for DaysInterval.
        const int64_t kept = row.Get(task.Trigger);
        for (int64_t value : row.Refused) {
            row.Set(task.Trigger, value);
            EXPECT_EQ(row.Get(task.Trigger), kept) << row.Property << " refused " << value;
        }
        // A fresh task of another kind: the write of the first accepted value must be ignored
        // there.
        TTriggerTask other(row.OtherKind);
        row.Set(other.Trigger, row.Accepted.front());
        EXPECT_EQ(row.Get(other.Trigger), 0) << row.Property << " on another kind";
    }
}

// The last-week flag reads back as the extra bit 0x10, so week 1 (0x01) plus the flag gives 0x11.
TEST(TaskConversions, WeeksOfMonthReadsTheLastWeekFlag) {
    TTriggerTask task(ttMonthlyDow);
    task.Trigger.SetWeeksOfMonth(1);
    task.Trigger.SetRunOnLastWeekOfMonth(true);
    EXPECT_EQ(task.Trigger.WeeksOfMonth(), 0x11);
}

struct TDescriptionRow {
    const char* Name;
    TWinTaskTriggerType Kind;
    std::function<void(TWinTaskTrigger&)> Setup;
    const char* Text;
};

// Setup adjusts the common start of 08:00 on 01/05/26. Event, boot and logon texts add the start
// only when one is set, so a start of 0 drops that part. The session-state kind gives "Unknown".
TEST(TaskConversions, TriggerStringForEveryKind) {
    const TDescriptionRow rows[] = {
        {"event", ttEvent, [](auto&) {}, "On an event, starting at 08:00 on 01/05/26"},
        {"event without start", ttEvent, [](auto& t) { t.SetStartTime(0); }, "On an event"},
        {"one time", ttTime, [](auto&) {}, "At 08:00 on 01/05/26"},
        {"daily", ttDaily, [](auto&) {}, "At 08:00 every day"},
        {"every 3 days", ttDaily, [](auto& t) { t.SetDaysInterval(3); }, "At 08:00 every 3 days"},
        {"every 2 days, repeated", ttDaily,
         [](auto& t) {
             // Interval and duration are in seconds: 900 reads "15 minutes" and 8 * 3600 reads "8
             // hours".
             t.SetDaysInterval(2);
             t.SetInterval(900);
             t.SetDuration(8 * 3600);
         },
         "At 08:00 every 2 days - After triggered, repeat every 15 minutes for a duration of "
         "8 hours"},
        {"every 2 days, hourly", ttDaily,
         [](auto& t) {
             // Exactly one unit takes the singular: "every hour" and "1 day".
             t.SetDaysInterval(2);
             t.SetInterval(3600);
             t.SetDuration(86400);
         },
         "At 08:00 every 2 days - After triggered, repeat every hour for a duration of 1 day"},
        {"weekly", ttWeekly, [](auto& t) { t.SetDaysOfWeek(0x22); },
         "At 08:00 every Monday, Friday of every week, starting 01/05/26"},
        {"every 2 weeks", ttWeekly,
         [](auto& t) {
             // DaysOfWeek bit 0 is Sunday and bit 6 Saturday, so 0x41 lists Sunday, Saturday. The
             // 0x22 above is bits 1 and 5, Monday and Friday.
             t.SetDaysOfWeek(0x41);
             t.SetWeeksInterval(2);
         },
         "At 08:00 every Sunday, Saturday of every 2 weeks, starting 01/05/26"},
        {"monthly with last day", ttMonthly,
         [](auto& t) {
             // DaysOfMonth bit n is day n+1, so bit 0 is the 1st and bit 14 the 15th, and the
             // last-day flag adds "Last". MonthsOfYear bit 0 is January and bit 6 is July.
             t.SetDaysOfMonth(1 | (1 << 14));
             t.SetRunOnLastDayOfMonth(true);
             t.SetMonthsOfYear(1 | (1 << 6));
         },
         "At 08:00 on 1, 15, Last of January, July, starting 01/05/26"},
        {"monthly by weekday", ttMonthlyDow,
         [](auto& t) {
             // 0x11 is the first week plus the last-week flag, giving "First, Last". Weekday bit 2
             // is Monday, and month bit 11 (0x800) is December.
             t.SetWeeksOfMonth(0x11);
             t.SetDaysOfWeek(2);
             t.SetMonthsOfYear(0x800);
         },
         "Runs on the First, Last Monday, each December starting 01/05/26"},
        {"idle", ttIdle, [](auto&) {}, "When computer is idle"},
        {"registration", ttRegistration, [](auto&) {}, "When task is created or modified"},
        {"boot", ttBoot, [](auto&) {}, "At system startup, starting at 08:00 on 01/05/26"},
        {"logon of anyone", ttLogon, [](auto& t) { t.SetStartTime(0); }, "At logon of any user"},
        {"logon of a user", ttLogon, [](auto& t) { t.SetLogonUserId("ann"); },
         "At logon of ann, starting at 08:00 on 01/05/26"},
        {"session state", ttSessionStateChange, [](auto&) {}, "Unknown"},
    };
    for (const TDescriptionRow& row : rows) {
        TTriggerTask task(row.Kind);
        row.Setup(task.Trigger);
        EXPECT_EQ(task.Trigger.TriggerString(), row.Text) << row.Name;
    }
}

// The phrase uses the largest unit the value reaches, singular for one. 7260 seconds reads "every
// 2 hours", and the extra minute is not shown.
TEST(TaskConversions, IntervalPhrases) {
    const std::pair<int64_t, const char*> rows[] = {
        {1, "every second"},       {45, "every 45 seconds"}, {60, "every minute"},
        {900, "every 15 minutes"}, {3600, "every hour"},     {7260, "every 2 hours"},
        {86400, "every day"},      {259200, "every 3 days"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(IntervalPhrase(seconds), text) << seconds;
}

// One outer pair of quotes is removed, and doubled quotes inside become one, so "a""b" gives a"b.
// A path without quotes is unchanged.
TEST(TaskConversions, ExecPathLosesOnePairOfQuotes) {
    const std::pair<const char*, const char*> rows[] = {
        {"\"/opt/Tx Planer/txplaner\"", "/opt/Tx Planer/txplaner"},
        {"/usr/bin/txplaner", "/usr/bin/txplaner"},
        {"\"\"x\"\"", "\"x\""}, // quoted again and de-quoted once more
        {"\"a\"\"b\"", "a\"b"},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(DequotePath(path), expected) << path;
}

// The path is compared ignoring case and with its quotes ignored. A match also sets
// SelectedAction, and a miss returns -1 and resets it. IndexOfNextExecAction skips the mail action
// at 0 and counts its start index itself. An index past the list gives -1.
TEST(TaskConversions, IndexOfAppMatchesTheEndOfThePathIgnoringCase) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    task.NewAction(taMail);
    task.NewAction(taExec).SetApplicationPath("/usr/bin/mailvor");
    task.NewAction(taExec).SetApplicationPath("\"C:\\Programs\\TxPlaner.exe\"");
    task.NewAction(taExec).SetApplicationPath("/opt/OtherTxPlaner.exe");
    EXPECT_EQ(task.IndexOfApp("txplaner.EXE"), 2);
    EXPECT_EQ(task.SelectedAction(), 2);
    EXPECT_EQ(task.IndexOfApp("nothing"), -1);
    EXPECT_EQ(task.SelectedAction(), -1);
    EXPECT_EQ(task.IndexOfNextExecAction(0), 1);
    EXPECT_EQ(task.IndexOfNextExecAction(3), 3);
    EXPECT_EQ(task.IndexOfNextExecAction(4), -1);
}

// Indexes outside the list still return true but remove nothing. Deleting index 0 moves the weekly
// trigger down to 0.
TEST(TaskConversions, DeleteTriggerOutsideTheListChangesNothing) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    task.NewTrigger(ttDaily);
    task.NewTrigger(ttWeekly);
    EXPECT_TRUE(task.DeleteTrigger(-1));
    EXPECT_TRUE(task.DeleteTrigger(2));
    ASSERT_EQ(task.TriggerCount(), 2);
    EXPECT_TRUE(task.DeleteTrigger(0));
    ASSERT_EQ(task.TriggerCount(), 1);
    EXPECT_EQ(task.Triggers(0).TriggerType(), ttWeekly);
}

// The execution time limit is in hours, so 72 is written "P3D". The restart interval is in
// minutes, so 90 becomes "PT1H30M". For DeleteExpiredTaskAfter, -1 writes the empty text and 0
// writes "PT0S", so the two stay apart when read back.
TEST(TaskConversions, SettingsUnits) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    TWinTaskSettings& s = task.Settings();
    s.SetExecutionTimeLimit(72);
    EXPECT_EQ(task.Definition().Settings.ExecutionTimeLimit, "P3D");
    EXPECT_EQ(s.ExecutionTimeLimit(), 72);
    s.SetRestartInterval(90);
    EXPECT_EQ(task.Definition().Settings.RestartInterval, "PT1H30M");
    EXPECT_EQ(s.RestartInterval(), 90);
    s.SetDeleteExpiredTaskAfter(-1);
    EXPECT_EQ(task.Definition().Settings.DeleteExpiredTaskAfter, "");
    EXPECT_EQ(s.DeleteExpiredTaskAfter(), -1);
    s.SetDeleteExpiredTaskAfter(0);
    EXPECT_EQ(task.Definition().Settings.DeleteExpiredTaskAfter, "PT0S");
    EXPECT_EQ(s.DeleteExpiredTaskAfter(), 0);
}

// Every value of a definition survives being written as XML and read back.
TEST(TaskConversions, DefinitionSurvivesXml) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    task.SetAuthor("ann");
    // Holds XML special characters, which writing must escape and reading must restore.
    task.SetDescription("Backup <mail> & \"more\"");
    task.SetUserData("Schedule-Weekdays");
    task.SetDate(At(2026, 1, 2, 3, 4, 5));
    task.SetUserId("ann");
    task.SetLogonType(ltPassword);
    task.SetHighestRunLevel(true);
    task.Settings().SetRunIfMissed(true);
    task.Settings().SetWakeToRun(true);
    task.Settings().SetPriority(tpLower);
    task.Settings().SetMultipleInstances(miQueue);
    TWinTaskAction& action = task.NewAction(taExec);
    // Given with quotes but expected back without them, while the arguments keep theirs.
    action.SetApplicationPath("\"/opt/tx/txplaner\"");
    action.SetArguments("\"My schedule\" /hide");
    action.SetWorkingDirectory("/home/ann");
    TWinTaskTrigger& monthly = task.NewTrigger(ttMonthlyDow);
    // 0x13 is weeks 1 and 2 plus the last-week flag, which the copy must report through
    // RunOnLastWeekOfMonth.
    monthly.SetWeeksOfMonth(0x13);
    monthly.SetDaysOfWeek(0x41);
    monthly.SetMonthsOfYear(0x801);
    monthly.SetInterval(900);
    monthly.SetDuration(3600);
    monthly.SetEndTime(At(2027, 1, 1));
    TWinTaskTrigger& days = task.NewTrigger(ttMonthly);
    // Bit 0 is the 1st and bit 30 the 31st, and the last-day flag is set on top.
    days.SetDaysOfMonth(0x40000001);
    days.SetRunOnLastDayOfMonth(true);
    task.NewTrigger(ttLogon).SetDelay(30);

    TWinTask copy(std::make_shared<TTaskDefinition>());
    // Writing the copy must give identical text, so any value lost or reordered fails here before
    // the field checks.
    copy.SetXmlText(task.XmlText());
    EXPECT_EQ(copy.XmlText(), task.XmlText());
    EXPECT_EQ(copy.Description(), "Backup <mail> & \"more\"");
    EXPECT_EQ(copy.LogonType(), ltPassword);
    EXPECT_EQ(copy.Settings().Priority(), tpLower);
    ASSERT_EQ(copy.TriggerCount(), 3);
    EXPECT_EQ(copy.Triggers(0).WeeksOfMonth(), 0x13);
    EXPECT_TRUE(copy.Triggers(0).RunOnLastWeekOfMonth());
    EXPECT_EQ(copy.Triggers(0).Interval(), 900);
    EXPECT_EQ(copy.Triggers(1).DaysOfMonth(), 0x40000001);
    EXPECT_TRUE(copy.Triggers(1).RunOnLastDayOfMonth());
    EXPECT_EQ(copy.Triggers(2).Delay(), 30);
    EXPECT_EQ(copy.Actions(0).ApplicationPath(), "/opt/tx/txplaner");
    EXPECT_EQ(copy.Actions(0).Arguments(), "\"My schedule\" /hide");
}

TEST(TaskConversions, XmlThatDoesNotParseChangesNothing) {
    // Each text breaks in its own way: empty, an unclosed element, an unquoted attribute, an
    // unknown entity, the wrong root, two roots, and references to a surrogate or to zero.
    const char* broken[] = {
        "",
        "<Task><Triggers></Task>",
        "<Task version=1.2></Task>",
        "<Task>&bogus;</Task>",
        "<NotATask />",
        "<Task></Task><Task></Task>",
        "<Task>&#xD800;</Task>", // a surrogate is no character
        "<Task>&#0;</Task>",
    };
    TWinTask task(std::make_shared<TTaskDefinition>());
    task.SetDescription("kept");
    task.NewTrigger(ttDaily);
    // Each failure must throw kSchedMalformedXml and leave the earlier description and trigger
    // untouched, so a failed read must not reach the definition.
    for (const char* xml : broken) {
        try {
            task.SetXmlText(xml);
            // Reached only when SetXmlText returned without throwing.
            ADD_FAILURE() << "accepted: " << xml;
        } catch (const ETaskSchedulerError& e) {
            EXPECT_EQ(e.Code(), kSchedMalformedXml) << xml;
        }
        EXPECT_EQ(task.Description(), "kept");
        EXPECT_EQ(task.TriggerCount(), 1);
    }
}

// The XML declaration and comment are passed over. Hexadecimal and decimal references and named
// entities are decoded, and CDATA text is copied raw: &#x263A; becomes U+263A and &#65; becomes A.
TEST(TaskConversions, CharacterReferencesInXml) {
    TWinTask task(std::make_shared<TTaskDefinition>());
    task.SetXmlText("<?xml version=\"1.0\"?>\n<!-- exported -->\n<Task><RegistrationInfo>"
                    "<Description>&#x263A; &#65;&lt;&amp;<![CDATA[<raw>]]></Description>"
                    "</RegistrationInfo></Task>");
    EXPECT_EQ(task.Description(), "\u263A A<&<raw>");
}

// The service-not-running text joins its two lines with CR LF. HResultFromErrno wraps an errno so
// SchedulerMessage gives the C library's text for it.
TEST(TaskConversions, SchedulerErrorTexts) {
    EXPECT_EQ(TaskSchedulerErrorText(kSchedOldSystem),
              "Windows Task Scheduler 2.0 is not available on Windows XP");
    EXPECT_EQ(TaskSchedulerErrorText(kSchedServiceNotRunning),
              "Error on connecting to Windows Task Scheduler:\r\nNeither a systemd user "
              "manager nor cron is available to run scheduled tasks.");
    EXPECT_EQ(SchedulerMessage(HResultFromErrno(ENOENT)), "No such file or directory");
}

} // namespace
} // namespace tx
