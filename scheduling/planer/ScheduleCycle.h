#pragma once
// The arithmetic of alternating schedules: which step is due on a day, whether it is a
// full, differential or incremental backup, and the subfolder it goes into. A cycle
// begins with a full backup; the other steps follow it. Weekly schedules (7 steps) bind
// the steps to weekdays: their steps advance with the calendar, so a missed day leaves
// its step out instead of shifting the later steps onto the wrong weekdays.

#include "scheduling/planer/ScheduleList.h"

#include <optional>
#include <string>

namespace tx {

enum class TStepMode { Full, Differential, Incremental };

struct TStepRun {
    TStepMode Mode = TStepMode::Full;
    std::string SubFolder; // "BuMo1F", "Bu03D", "Bu007I"
    int Step = 0;          // the step number reported for the run
};

struct TDayPlan {
    bool Begun = false; // false: a weekly schedule waits for its first day
    // A weekly schedule that missed the first day of its cycle makes that full backup
    // first (and waits for it).
    std::optional<TStepRun> CatchUp;
    TStepRun Run;
    int NextCyc = 0; // the counters after the run
    int LastFull = 0;
};

// The day number of a date: whole days since 30 December 1899.
int DayNumber(int year, int month, int day);
// 1 Monday .. 7 Sunday of a day number.
int WeekdayOfDay(int dayNumber);

// The plan for the day 'today' of the schedule, whose stored values are valid (see
// ScheduleFault) and whose last run lies before today, or on today for a repeat.
// A repeat runs the step before the one due again.
TDayPlan PlanDay(const TSchedTask& schedule, int today, bool repeat);

// "Mo" .. "Su", not translated: they name folders.
std::string WeekdayMark(int weekday);
// "full", "differential", "incremental" for the engine's "mode" option.
std::string ModeWord(TStepMode mode);
// "Full", "Differential", "Incremental" for the user.
std::string ModeText(TStepMode mode);

} // namespace tx
