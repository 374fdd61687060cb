/*
 * Turns a schedule's stored counters and a day number into the plan of the day: the step that
 * runs, its mode, its subfolder name and the counters to store afterwards. PlanDay first settles
 * the step for a start, for missed weekly days and for a repeat. PlanWeekly or PlanSteps then fill
 * in the run, and the counter moves on with wrap-around.
 */
#include "scheduling/planer/ScheduleCycle.h"

#include "platform/Calendar.h"
#include "platform/Translation.h"

#include <cstdio>

namespace tx {

namespace {

constexpr int kDaysPerWeek = 7;

char ModeLetter(TStepMode mode) {
    return mode == TStepMode::Full ? 'F' : mode == TStepMode::Differential ? 'D' : 'I';
}

TStepMode FollowUpMode(const TSchedTask& s) {
    return s.Diff ? TStepMode::Differential : TStepMode::Incremental;
}

// Steps run from 1 to the total and then start again at 1.
int WrapStep(long step, int total) {
    // The double modulo keeps the result in 1 .. total even for zero or negative steps: with total
    // 14, step 15 gives 1 and step 0 gives 14.
    return static_cast<int>(((step - 1) % total + total) % total + 1);
}

std::string StepMark(int step, int total) {
    char mark[16];
    std::snprintf(mark, sizeof mark, total < 100 ? "%02d" : "%03d", step);
    return mark;
}

TStepRun WeeklyStep(int weekday, int cycle, TStepMode mode, int step) {
    return {mode, "Bu" + WeekdayMark(weekday) + std::to_string(cycle) + ModeLetter(mode), step};
}

void PlanWeekly(const TSchedTask& s, int weekday, TDayPlan& plan) {
    // Example: NextCyc 10 lies in cycle 2. With LastFull 1, the last full backup lay in cycle 1,
    // so a catch-up full backup into cycle 2's FirstDay folder runs first, and LastFull becomes 8,
    // the first step of cycle 2.
    const int cycle = (plan.NextCyc - 1) / kDaysPerWeek + 1;
    const int fullCycle = plan.LastFull < 1 ? cycle : (plan.LastFull - 1) / kDaysPerWeek + 1;
    if (weekday == s.FirstDay) {
        plan.Run = WeeklyStep(weekday, cycle, TStepMode::Full, plan.NextCyc);
        plan.LastFull = plan.NextCyc;
        return;
    }
    if (cycle != fullCycle) {
        plan.CatchUp = WeeklyStep(s.FirstDay, cycle, TStepMode::Full, plan.NextCyc);
        plan.LastFull = (plan.NextCyc - 1) / kDaysPerWeek * kDaysPerWeek + 1;
    }
    plan.Run = WeeklyStep(weekday, cycle, FollowUpMode(s), plan.NextCyc);
}

void PlanSteps(const TSchedTask& s, TDayPlan& plan) {
    // The first step of each block of Steps is full: with Steps 5, steps 1, 6, 11 and so on are
    // full.
    const TStepMode mode = (plan.NextCyc - 1) % s.Steps == 0 ? TStepMode::Full : FollowUpMode(s);
    plan.Run = {mode, "Bu" + StepMark(plan.NextCyc, s.TotalSteps()) + ModeLetter(mode),
                plan.NextCyc};
}

} // namespace

int DayNumber(int year, int month, int day) {
    return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
}

// Example: day 2 gives (2 + 12) % 7 + 1 = 1, Monday. Negative day numbers stay in 1 .. 7 because
// 12 is added before the last modulo.
int WeekdayOfDay(int dayNumber) {
    // Day 0, 30 December 1899, was a Saturday.
    return (dayNumber % kDaysPerWeek + kDaysPerWeek + 5) % kDaysPerWeek + 1;
}

TDayPlan PlanDay(const TSchedTask& s, int today, bool repeat) {
    TDayPlan plan;
    plan.NextCyc = s.NextCyc;
    plan.LastFull = s.LastFull;
    const int weekday = WeekdayOfDay(today);
    // A stored 0 means not started. A weekly schedule then begins only on FirstDay, and on other
    // days it keeps 0, which leaves Begun false. A repeat of an unstarted schedule becomes a
    // normal run.
    if (plan.NextCyc == 0) {
        repeat = false;
        if (!s.Weekly() || weekday == s.FirstDay)
            plan.NextCyc = 1;
    } else if (s.Weekly() && !repeat && s.LastDay > 0 && today > s.LastDay) {
        // Missed days of a weekly schedule drop their steps: NextCyc 3, LastDay 100 and today 103
        // give step 5.
        plan.NextCyc = WrapStep(plan.NextCyc + (today - s.LastDay - 1L), s.TotalSteps());
    }
    if (plan.NextCyc < 1)
        return plan;
    plan.Begun = true;
    if (repeat)
        plan.NextCyc = plan.NextCyc == 1 ? s.TotalSteps() : plan.NextCyc - 1;
    if (s.Weekly())
        PlanWeekly(s, weekday, plan);
    else
        PlanSteps(s, plan);
    plan.NextCyc = WrapStep(plan.NextCyc + 1L, s.TotalSteps());
    return plan;
}

std::string WeekdayMark(int weekday) {
    static const char* const marks[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    return weekday >= 1 && weekday <= kDaysPerWeek ? marks[weekday - 1] : "";
}

std::string ModeWord(TStepMode mode) {
    return mode == TStepMode::Full           ? "full"
           : mode == TStepMode::Differential ? "differential"
                                             : "incremental";
}

std::string ModeText(TStepMode mode) {
    return mode == TStepMode::Full           ? _("Full")
           : mode == TStepMode::Differential ? _("Differential")
                                             : _("Incremental");
}

} // namespace tx
