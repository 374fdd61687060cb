#pragma once
// When a task's triggers fire, by the suite's own arithmetic (local time, whole seconds).
// Times are local seconds: seconds since 1970-01-01 00:00 of the local calendar, without
// a zone. Only enabled one-time, daily, weekly and monthly triggers have times; the
// start boundary gives the first day and the time of day, the end boundary the last
// moment. Weeks of a weekly trigger count from the week (Sunday to Saturday) that holds
// the start day; the weeks of a month are days 1-7, 8-14, 15-21, 22-28 and its last
// seven days.

#include "formats/FileTimes.h"
#include "scheduling/TaskDefinition.h"

#include <cstdint>

namespace tx {

inline constexpr int64_t kNoTime = -1;

int64_t ToLocalSeconds(TDateTime value);
TDateTime FromLocalSeconds(int64_t seconds);

// The first scheduled start of the trigger (repetitions included) at or after 'from';
// kNoTime when there is none.
int64_t NextTriggerStart(const TTriggerObj& trigger, int64_t from);

// The first scheduled start of any trigger at or after 'from'; kNoTime when none.
int64_t NextTaskStart(const TTaskDefinition& definition, int64_t from);

// How many scheduled starts lie in (after, upTo]; at most 'limit'.
int CountTaskStarts(const TTaskDefinition& definition, int64_t after, int64_t upTo,
                    int limit = 10000);

// The latest scheduled start in (after, upTo]; kNoTime when none.
int64_t LatestTaskStart(const TTaskDefinition& definition, int64_t after, int64_t upTo);

// True when the trigger starts again after now (the current clock): timers and crontab
// lines are made only for such triggers, so a trigger past its end starts nothing.
bool HasFutureStart(const TTriggerObj& trigger);

// True when the trigger kind has scheduled times (one time, daily, weekly, monthly).
bool IsCalendarTrigger(const TTriggerObj& trigger);

// True when the task has an enabled trigger that fires at boot or logon.
bool HasStartupTrigger(const TTaskDefinition& definition);

} // namespace tx
