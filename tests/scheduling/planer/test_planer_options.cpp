// The task editor's option texts read and written, its trigger values, and TxPlaner's own
// command line.

#include "scheduling/planer/PlanerOptions.h"
#include "scheduling/planer/TaskOptions.h"
#include "scheduling/planer/TriggerValues.h"

#include <gtest/gtest.h>

namespace tx::test {
namespace {

// Job paths under this folder are written relative to it.
const std::string kFolder = "/home/ann/Tresorix/";

struct ParseRow {
    const char* Name;
    TTxAction Action;
    const char* CommandLine;
    TTaskOptions Expected; // Action is set from the row
};

// Starts from the controls' defaults: hide, "Close automatically" after 3 seconds.
TTaskOptions Parsed(TTxAction action, const std::string& commandLine) {
    // A default TTaskOptions holds the controls' defaults, the same base the rows' Expected values
    // start from.
    TTaskOptions options;
    options.Action = action;
    // Fills options in place, so fields the command line does not name keep their defaults.
    ParseOptions(commandLine, kFolder, options);
    return options;
}

// Each field is a separate expectation, so one failing row reports every field that differs.
void ExpectSame(const TTaskOptions& a, const TTaskOptions& b) {
    EXPECT_EQ(a.Action, b.Action);
    EXPECT_EQ(a.Hide, b.Hide);
    EXPECT_EQ(a.Parallel, b.Parallel);
    EXPECT_EQ(a.Prompt, b.Prompt);
    EXPECT_EQ(a.Wait, b.Wait);
    EXPECT_EQ(a.ActErr, b.ActErr);
    EXPECT_EQ(a.Priority, b.Priority);
    EXPECT_EQ(a.IniFile, b.IniFile);
    EXPECT_EQ(a.LogMode, b.LogMode);
    EXPECT_EQ(a.End, b.End);
    EXPECT_EQ(a.Tasks, b.Tasks);
    EXPECT_EQ(a.UserOptions, b.UserOptions);
}

// Rows show the reading rules. Keys and values may be shortened ("/p:w" is wait), and "-" works
// like "/". Unknown options are gathered with "/" in UserOptions, and a wait that is not a number
// gives 5. Scheduler marks are dropped. /force turns a schedule into a backup task but stays a
// user option of a mail task.
TEST(TaskOptionsTest, ParseReadsEveryOptionIntoItsControl) {
    const std::vector<ParseRow> rows = {
        {"quoted schedule name and options",
         paSchedule,
         "\"My schedule\"  /hide /prompt:delay /wait:3",
         {.Prompt = piDelay, .Wait = 3, .Tasks = "\"My schedule\""}},
        {"a name with a comma stays one entry",
         paSchedule,
         "\"Mon,Wed\" /hide",
         {.Tasks = "\"Mon,Wed\""}},
        {"prompt without value waits", paSchedule, "/prompt", {.Prompt = piWait}},
        {"abbreviated key and value", paSchedule, "/p:w", {.Prompt = piWait}},
        {"abbreviated key", paSchedule, "/pr:wait", {.Prompt = piWait}},
        {"quiet word", paSchedule, "/quiet", {.Prompt = piQuiet}},
        {"prompt silent and error", paSchedule, "/prompt:silent /prompt:e", {.Prompt = piError}},
        {"poweroff is shutdown", paSchedule, "/end:poweroff", {.End = eiShutdown}},
        {"lockdown has no item", paSchedule, "/end:lockdown", {}},
        {"suspend kinds", paSchedule, "/suspend:hibernate", {.End = eiHibernate}},
        {"unknown options both ways", paSchedule, "/xyz -xyz", {.UserOptions = "/xyz /xyz"}},
        {"numbers and their defaults",
         paSchedule,
         "/wait:abc /erractions:12 /logmode:2",
         {.Wait = 5, .ActErr = 12, .LogMode = 2}},
        {"speed and ini",
         paSchedule,
         "/speed:fast \"/ini:/home/ann/my tx.ini\"",
         {.Priority = 2, .IniFile = "/home/ann/my tx.ini"}},
        {"marks of a scheduled run are dropped", paSchedule, "/sched /startapp:scheduler", {}},
        {"force makes a backup task",
         paSchedule,
         "/force /parallel",
         {.Action = paBackup, .Parallel = true}},
        {"force of a mail task is the user's",
         paMailvor,
         "/force /startapp:scheduler",
         {.Action = paMailvor, .UserOptions = "/force"}},
        {"job files made relative",
         paBackup,
         "/home/ann/Tresorix/a.buj \"/home/ann/Tresorix/my job.buj\" /srv/b.buj /verify",
         {.Action = paVerify, .Tasks = "a.buj,\"my job.buj\",/srv/b.buj"}},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TTaskOptions expected = row.Expected;
        // A row whose Expected keeps Action at paSchedule takes the row's own Action, so only rows
        // that change the action set it.
        if (expected.Action == paSchedule)
            expected.Action = row.Action;
        ExpectSame(Parsed(row.Action, row.CommandLine), expected);
    }
}

struct ComposeRow {
    const char* Name;
    TTaskOptions Options;
    bool WithIni;
    const char* Expected;
};

// The action word comes first, and a schedule's is empty, leaving a double blank. /wait is written
// only with the delay and error prompt items. WithIni false leaves the settings file out. Priority
// 1 writes /speed:slow, and standby is written under /suspend.
TEST(TaskOptionsTest, ComposeWritesTheOptionsInTheirOrder) {
    const std::vector<ComposeRow> rows = {
        {"schedule defaults", {}, true, "  /hide /prompt:delay /wait:3"},
        {"mail task",
         {.Action = paMailvor},
         true,
         " /force /startapp:scheduler /hide /prompt:delay /wait:3"},
        {"wait only where the window closes itself",
         {.Action = paRestore, .Hide = false, .Prompt = piWait},
         true,
         " /restore /prompt:wait"},
        {"error item keeps the wait",
         {.Action = paVerify, .Hide = false, .Prompt = piError, .Wait = 9},
         true,
         " /verify /prompt:error /wait:9"},
        {"everything",
         {.Action = paCleanup,
          .Parallel = true,
          .Prompt = piSilent,
          .ActErr = 5,
          .Priority = 1,
          .IniFile = "/a b/tx.ini",
          .LogMode = 3,
          .End = eiShutdown},
         true,
         " /clean /hide /parallel /prompt:silent /erractions:5 /speed:slow \"/ini:/a b/tx.ini\" "
         "/logmode:3 /end:shutdown"},
        {"settings file left out",
         {.Prompt = piQuiet, .IniFile = "/tx.ini", .End = eiStandby},
         false,
         "  /hide /prompt:quiet /suspend:standby"},
    };
    for (const ComposeRow& row : rows)
        EXPECT_EQ(ComposeOptions(row.Options, row.WithIni), row.Expected) << row.Name;
}

// Composing and then reading gives the same options. Tasks is copied over so it plays no part in
// the comparison.
TEST(TaskOptionsTest, WrittenOptionsReadBackTheSame) {
    const TTaskOptions options{.Parallel = true,
                               .Prompt = piError,
                               .Wait = 7,
                               .ActErr = 3,
                               .Priority = 2,
                               .IniFile = "/x y/t.ini",
                               .LogMode = 1,
                               .End = eiRestart};
    // Composed with the settings file, so IniFile must come back through its quoted option.
    TTaskOptions back = Parsed(paSchedule, ComposeOptions(options, true));
    back.Tasks = options.Tasks;
    ExpectSame(back, options);
    // poweroff comes back as shutdown
    EXPECT_EQ(ComposeOptions(Parsed(paSchedule, "/end:poweroff"), false),
              "  /hide /prompt:delay /wait:3 /end:shutdown");
    // lockdown has no end item, so nothing of it is written back.
    EXPECT_EQ(ComposeOptions(Parsed(paSchedule, "/end:lockdown"), false),
              "  /hide /prompt:delay /wait:3");
}

struct DelayRow {
    int Seconds;
    TTimeUnit Unit;
    int Value;
};

// A whole number of hours shows in hours and other values often show in minutes. 1830 shows as 30
// minutes, losing 30 seconds, and 50000 shows as 13 hours. 1799 shows as 599 seconds and 90000 as
// 24 hours, both less than their value.
TEST(TriggerValuesTest, DelaysShowInTheirUnit) {
    const std::vector<DelayRow> rows = {
        {5400, tuMinutes, 90}, {3600, tuHours, 1},     {45, tuSeconds, 45},
        {1830, tuMinutes, 30}, {0, tuHours, 0},        {50000, tuHours, 13},
        {90000, tuHours, 24},  {1799, tuSeconds, 599}, {600, tuMinutes, 10},
    };
    for (const DelayRow& row : rows) {
        const TUnitValue shown = DelayInUnit(row.Seconds);
        EXPECT_EQ(shown.Unit, row.Unit) << row.Seconds;
        EXPECT_EQ(shown.Value, row.Value) << row.Seconds;
    }
    // 1830 seconds saved unchanged become 1800.
    const TUnitValue shown = DelayInUnit(1830);
    // Value times the unit's seconds is what would be saved: 30 × 60 = 1800.
    EXPECT_EQ(shown.Value * UnitSeconds(shown.Unit), 1800);
    EXPECT_EQ(UnitDefault(tuSeconds).Value, 30);
    EXPECT_EQ(UnitDefault(tuMinutes).Maximum, 719);
}

// 480 minutes shows as 8 hours and 90 stays in minutes. Limits: 4320 is 3 days and 10081 still 7
// days, while 1500 stays 25 hours and 90 stays minutes. LimitMinutes converts back, so 2 days is
// 2880.
TEST(TriggerValuesTest, AdvancedValuesShowInTheirUnit) {
    EXPECT_EQ(MinutesInUnit(480).Unit, tuHours);
    EXPECT_EQ(MinutesInUnit(480).Value, 8);
    EXPECT_EQ(MinutesInUnit(90).Unit, tuMinutes);
    const std::vector<std::pair<int, TLimitValue>> limits = {
        {4320, {luDays, 3}}, {10081, {luDays, 7}},  {90, {luMinutes, 90}},
        {120, {luHours, 2}}, {1500, {luHours, 25}},
    };
    for (const auto& [minutes, expected] : limits) {
        EXPECT_EQ(LimitInUnit(minutes).Unit, expected.Unit) << minutes;
        EXPECT_EQ(LimitInUnit(minutes).Value, expected.Value) << minutes;
    }
    EXPECT_EQ(LimitMinutes({luDays, 2}), 2880);
}

// In the Monday-first list bit 0 is Monday and bit 6 Sunday. The Sunday-first list moves each day
// up one and Sunday to bit 0: 0x41 (Monday and Sunday) becomes 0x03. Every row is checked both
// ways.
TEST(TriggerValuesTest, WeekdayListsCountFromMonday) {
    const std::vector<std::pair<int, int>> rows = {
        {0x01, 0x02}, {0x40, 0x01}, {0x7F, 0x7F}, {0x41, 0x03}, {0x00, 0x00}};
    for (const auto& [mondayFirst, sundayFirst] : rows) {
        EXPECT_EQ(MondayFirstToSundayFirst(mondayFirst), sundayFirst) << mondayFirst;
        EXPECT_EQ(SundayFirstToMondayFirst(sundayFirst), mondayFirst) << sundayFirst;
    }
}

// Rounding goes up from 30 seconds on and down below. TriggerOrdinal adds the English suffix and a
// blank, and 11 takes "th".
TEST(TriggerValuesTest, StartTimeRoundsToTheNearestMinute) {
    const auto hms = [](int h, int m, int s) { return h * 3600 + m * 60 + s; };
    EXPECT_EQ(RoundToMinute(hms(8, 29, 40)), hms(8, 30, 0));
    EXPECT_EQ(RoundToMinute(hms(8, 29, 29)), hms(8, 29, 0));
    EXPECT_EQ(RoundToMinute(hms(8, 29, 30)), hms(8, 30, 0));
    EXPECT_EQ(TriggerOrdinal(1), "1st ");
    EXPECT_EQ(TriggerOrdinal(3), "3rd ");
    EXPECT_EQ(TriggerOrdinal(11), "11th ");
}

// Names with a colon, slash, backslash, double quote, tab or bar are refused, while an empty name
// and a comma with a blank pass. SplitEntries splits on commas outside quotes, strips the quotes
// and turns doubled quotes into one. Empty text gives no entries.
TEST(TaskOptionsTest, TaskNamesAndEntryLists) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"Schedule-Daily", true}, {"", true},      {"a:b", false},
        {"a/b", false},           {"a\\b", false}, {"a\"b", false},
        {"a\tb", false},          {"a|b", false},  {"Mon, Wed", true},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(ValidTaskName(name), valid) << name;
    EXPECT_EQ(SplitEntries("\"Mon,Wed\",b.buj"), (std::vector<std::string>{"Mon,Wed", "b.buj"}));
    EXPECT_EQ(SplitEntries("\"say \"\"hi\"\"\""), (std::vector<std::string>{"say \"hi\""}));
    EXPECT_TRUE(SplitEntries("").empty());
}

// The plain word is the schedule name. /interactive sets IntAct, /delay:9 sets Wait, and /lang is
// kept out of OtherOptions, which collects the rest with a blank before each. /ini:alt sets Ini
// and -dark turns on dark mode.
TEST(PlanerOptionsTest, CommandLineOfATaskMadeByTheEditor) {
    const TPlanerOptions o = ParsePlanerOptions(
        {"My schedule", "/hide", "/prompt:delay", "/interactive", "/delay:9", "/lang:de"});
    EXPECT_EQ(o.SchedName, "My schedule");
    EXPECT_EQ(o.OtherOptions, " /hide /prompt:delay");
    EXPECT_TRUE(o.IntAct);
    EXPECT_EQ(o.Wait, 9);
    EXPECT_FALSE(o.Ini);
    const TPlanerOptions ini = ParsePlanerOptions({"/ini:alt", "-dark", "/d"});
    EXPECT_EQ(ini.Ini, "alt");
    EXPECT_TRUE(ini.UseDarkMode);
    // The quoted settings path is added only when the options named one with /ini, after hide and
    // log mode 1.
    EXPECT_EQ(DefaultOptions(ini, "/cfg/my alt.ini"), " /hide /logmode:1 \"/ini:/cfg/my alt.ini\"");
    EXPECT_EQ(DefaultOptions(o, "/cfg/TxPlaner.ini"), " /hide /logmode:1");
}

} // namespace
} // namespace tx::test
