/*
 * Computes when a task's calendar triggers fire. It works in local seconds, split into whole days
 * and a time of day. NextTriggerStart reads the trigger's bounds and scans days forward with
 * DayMatches to find the next base start. When the trigger repeats, it also walks back to the
 * latest base start whose repetition window still reaches 'from', and it keeps the earlier of the
 * two results. NextTaskStart takes the minimum over all triggers, and CountTaskStarts and
 * LatestTaskStart step through starts by asking again from one second after each start found.
 */
#include "scheduling/TaskSchedule.h"

#include "platform/Calendar.h"
#include "scheduling/TaskConversions.h"

#include <algorithm>
#include <cmath>

namespace tx {

namespace {

constexpr int64_t kDay = 86400;
// The search for the next matching day ends after eight years: every rule that matches
// at all (29 February included) matches within that span.
constexpr int64_t kSearchDays = 8 * 366;

struct TCivil {
    int Year, Month, Day;
};

// Goes through the platform's TDateTime decoder, so day numbers follow the same calendar as
// FromLocalSeconds.
TCivil CivilOfDay(int64_t day) {
    const LocalDateTime t = DecodeDateTime(static_cast<double>(day) + 25569.0);
    return {t.year, t.month, t.day};
}

int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month is 1-based, and February of a leap year gives 29: DaysInMonth(2024, 2) is 29.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Rounds toward negative infinity where C++ division truncates toward zero, so times before day
// zero still get the day that holds them: FloorDiv(-1, 86400) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The trigger's start and end as local seconds (kNoTime when not set).
struct TBounds {
    int64_t Start = kNoTime;
    int64_t End = kNoTime;
};

TBounds BoundsOf(const TTriggerObj& t) {
    bool zone = false;
    TBounds bounds;
    // A parsed value below 1.0 counts as unset and leaves kNoTime.
    if (const TDateTime start = IsoTextToDateTime(t.StartBoundary, zone); start >= 1.0)
        bounds.Start = ToLocalSeconds(start);
    if (const TDateTime end = IsoTextToDateTime(t.EndBoundary, zone); end >= 1.0)
        bounds.End = ToLocalSeconds(end);
    return bounds;
}

// Sunday = 0 .. Saturday = 6.
int WeekdayBit(const TCivil& c) {
    // The modulo turns a Sunday numbered 7 into 0 and leaves the other days as they are.
    return IsoWeekday(c.Year, c.Month, c.Day) % 7;
}

bool MonthlyDowMatches(const TTriggerObj& t, const TCivil& c) {
    if (!(t.DaysOfWeek & (1 << WeekdayBit(c))))
        return false;
    // Days 1-7 give 0 and days 8-14 give 1, up to days 29-31, which give 4; no bit of the first
    // four weeks covers week 4.
    const int week = (c.Day - 1) / 7;
    if (week < 4 && (t.WeeksOfMonth & (1 << week)))
        return true;
    // Bit 0x10 and the separate flag both select the month's last seven days, which can overlap
    // week 3: in a 30-day month, day 24 lies in both 22-28 and 24-30.
    const bool last = t.RunOnLastWeekOfMonth || (t.WeeksOfMonth & 0x10);
    return last && c.Day > DaysInMonth(c.Year, c.Month) - 7;
}

bool DayMatches(const TTriggerObj& t, int64_t day, int64_t startDay) {
    const TCivil c = CivilOfDay(day);
    switch (TriggerTypeFromValue(t.Type)) {
    case ttDaily:
        // Matches every DaysInterval-th day counted from the start day, and a zero interval never
        // matches: interval 3 with start day 100 gives days 100, 103, 106.
        return t.DaysInterval > 0 && (day - startDay) % t.DaysInterval == 0;
    case ttWeekly: {
        // Weeks count from the Sunday on or before the start day, so the interval aligns to whole
        // Sunday-to-Saturday weeks: a Wednesday start on day 10 anchors at day 7, and day 14 falls
        // in week 1.
        const int64_t firstSunday = startDay - WeekdayBit(CivilOfDay(startDay));
        const int64_t week = (day - firstSunday) / 7;
        return t.WeeksInterval > 0 && week % t.WeeksInterval == 0 &&
               (t.DaysOfWeek & (1 << WeekdayBit(c)));
    }
    case ttMonthly:
        if (!(t.MonthsOfYear & (1 << (c.Month - 1))))
            return false;
        // Bit n-1 of DaysOfMonth stands for day n; the last-day flag matches day 28, 29, 30 or 31,
        // whichever ends the month.
        return (t.DaysOfMonth & (1u << (c.Day - 1))) ||
               (t.RunOnLastDayOfMonth && c.Day == DaysInMonth(c.Year, c.Month));
    case ttMonthlyDow:
        return (t.MonthsOfYear & (1 << (c.Month - 1))) && MonthlyDowMatches(t, c);
    default:
        return false;
    }
}

// The first base start (no repetition) at or after 'from'.
int64_t NextBaseStart(const TTriggerObj& t, const TBounds& b, int64_t from) {
    // A one-time trigger has only its start boundary, which counts only if it is not before
    // 'from'.
    if (TriggerTypeFromValue(t.Type) == ttTime)
        return b.Start >= from ? b.Start : kNoTime;
    const int64_t startDay = FloorDiv(b.Start, kDay);
    // Every base start falls at the start boundary's time of day: an offset of 30600 s within the
    // day fires at 08:30 on each matching day.
    const int64_t timeOfDay = b.Start - startDay * kDay;
    // Scanning begins at the day whose start would be at or just before 'from', never before the
    // start day; the check below skips that day when its time is already past.
    const int64_t firstDay = std::max(startDay, FloorDiv(from - timeOfDay, kDay));
    for (int64_t day = firstDay; day < firstDay + kSearchDays; ++day) {
        const int64_t at = day * kDay + timeOfDay;
        if (at >= from && DayMatches(t, day, startDay))
            return at;
    }
    return kNoTime;
}

// The latest base start at or before 'upTo' that is not before 'notBefore'.
int64_t PreviousBaseStart(const TTriggerObj& t, const TBounds& b, int64_t upTo, int64_t notBefore) {
    if (TriggerTypeFromValue(t.Type) == ttTime)
        return b.Start <= upTo ? b.Start : kNoTime;
    const int64_t startDay = FloorDiv(b.Start, kDay);
    const int64_t timeOfDay = b.Start - startDay * kDay;
    // The last day whose start is at or before 'upTo'. The scan runs backward from it to the later
    // of the start day and the day of 'notBefore'.
    const int64_t lastDay = FloorDiv(upTo - timeOfDay, kDay);
    const int64_t firstDay = std::max(startDay, FloorDiv(notBefore - timeOfDay, kDay));
    for (int64_t day = lastDay; day >= firstDay; --day)
        if (DayMatches(t, day, startDay))
            return day * kDay + timeOfDay;
    return kNoTime;
}

// The first repetition of a base start at or after 'from' (the base itself included).
int64_t NextRepetition(int64_t base, int64_t interval, int64_t duration, int64_t from) {
    if (from <= base)
        return base;
    // Rounds the step count up to get the first repetition not before 'from': base 0, interval 600
    // and from 1000 give k = 2, which is 1200.
    const int64_t k = (from - base + interval - 1) / interval;
    const int64_t at = base + k * interval;
    // A repetition counts only strictly inside the duration, so a duration of 3600 excludes
    // base+3600; a zero duration repeats without end.
    return duration == 0 || at - base < duration ? at : kNoTime;
}

} // namespace

int64_t ToLocalSeconds(TDateTime value) {
    const LocalDateTime t = DecodeDateTime(value);
    // Rebuilds the value from calendar fields and a civil day count only, so no zone offset enters
    // the result.
    return DaysFromCivil(t.year, t.month, t.day) * kDay + t.hour * 3600 + t.minute * 60 + t.second;
}

TDateTime FromLocalSeconds(int64_t seconds) {
    // FloorDiv keeps 'rest' in 0..86399 for negative seconds, too.
    const int64_t day = FloorDiv(seconds, kDay);
    const int64_t rest = seconds - day * kDay;
    const TCivil c = CivilOfDay(day);
    return EncodeDateTime({c.Year, c.Month, c.Day, static_cast<int>(rest / 3600),
                           static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)});
}

bool IsCalendarTrigger(const TTriggerObj& trigger) {
    const TWinTaskTriggerType type = TriggerTypeFromValue(trigger.Type);
    return type == ttTime || type == ttDaily || type == ttWeekly || type == ttMonthly ||
           type == ttMonthlyDow;
}

bool HasFutureStart(const TTriggerObj& trigger) {
    // Asks from one second past now, so a start on the current second does not count as future.
    return NextTriggerStart(trigger, ToLocalSeconds(NowDateTime()) + 1) != kNoTime;
}

bool HasStartupTrigger(const TTaskDefinition& definition) {
    return std::any_of(definition.Triggers.begin(), definition.Triggers.end(), [](auto& t) {
        const TWinTaskTriggerType type = TriggerTypeFromValue(t->Type);
        return t->Enabled && (type == ttBoot || type == ttLogon);
    });
}

int64_t NextTriggerStart(const TTriggerObj& trigger, int64_t from) {
    if (!trigger.Enabled || !IsCalendarTrigger(trigger))
        return kNoTime;
    const TBounds bounds = BoundsOf(trigger);
    // Without a start boundary there is no time of day to anchor on, so the trigger has no start.
    if (bounds.Start == kNoTime)
        return kNoTime;
    int64_t next = NextBaseStart(trigger, bounds, from);
    const int64_t interval = IsoDurationToSeconds(trigger.RepInterval);
    if (interval > 0) {
        const int64_t duration = IsoDurationToSeconds(trigger.RepDuration);
        // Without a duration, earlier base starts are followed back across the whole eight-year
        // search span.
        const int64_t reach = duration > 0 ? duration : kSearchDays * kDay;
        // An earlier base start may still have a repetition pending. With a daily 08:00 start
        // repeating every 15 minutes for 2 hours, asking from 09:07 finds base 08:00 and gives
        // 09:15, which is earlier than the next day's 08:00.
        const int64_t base = PreviousBaseStart(trigger, bounds, from, from - reach);
        if (base != kNoTime) {
            const int64_t repeat = NextRepetition(base, interval, duration, from);
            if (repeat != kNoTime && (next == kNoTime || repeat < next))
                next = repeat;
        }
    }
    // The end boundary cuts off base starts and repetitions alike; a start exactly at the end
    // still counts.
    if (next != kNoTime && bounds.End != kNoTime && next > bounds.End)
        return kNoTime;
    return next;
}

int64_t NextTaskStart(const TTaskDefinition& definition, int64_t from) {
    int64_t next = kNoTime;
    for (const auto& trigger : definition.Triggers) {
        const int64_t at = NextTriggerStart(*trigger, from);
        if (at != kNoTime && (next == kNoTime || at < next))
            next = at;
    }
    return next;
}

int CountTaskStarts(const TTaskDefinition& definition, int64_t after, int64_t upTo, int limit) {
    int count = 0;
    // Each query begins one second after the previous start, so a start shared by two triggers
    // counts once; 'limit' ends the loop early when starts are very dense.
    for (int64_t at = NextTaskStart(definition, after + 1); at != kNoTime && at <= upTo;
         at = NextTaskStart(definition, at + 1)) {
        if (++count >= limit)
            break;
    }
    return count;
}

int64_t LatestTaskStart(const TTaskDefinition& definition, int64_t after, int64_t upTo) {
    int64_t latest = kNoTime;
    // Walks every start in the range, with no limit, so its cost grows with the number of starts.
    for (int64_t at = NextTaskStart(definition, after + 1); at != kNoTime && at <= upTo;
         at = NextTaskStart(definition, at + 1))
        latest = at;
    return latest;
}

} // namespace tx
