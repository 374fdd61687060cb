#pragma once
// What the wrapper program does for the timers: runs a task's program and records its
// start, exit code and end; decides whether a start of the timer is due; catches up missed
// runs after a start of the computer; lists the tasks. All times come from the current
// clock (platform/Clock.h).

#include <string>

namespace tx {

// Scheduled starts this long before now still count as on time (the timer's accuracy).
inline constexpr int64_t kOnTimeSeconds = 120;

// Runs the first exec action of the task and waits for it. Before: the run state gets the
// start time, the scheduled starts that passed without a run are added to the missed
// runs. After: the exit code (or the failure to start as a code) and the end. Returns the
// program's exit code, or 255 when it could not be started; 0 at once, changing nothing,
// while another run of the task is still going.
int RunStoredTask(const std::string& storeDir, const std::string& name);

// True when the task should run now: a run was requested, a scheduled start lies within
// the accuracy (plus the random delay) before now, a start was missed and the task runs
// missed starts, or the task starts at boot or logon; never for a disabled task, after its
// end, on battery when it needs mains power, or without network when it needs one.
bool IsTaskDue(const std::string& storeDir, const std::string& name);

// After a start of the computer: runs each enabled task that starts at boot or logon or
// has missed a start and runs missed starts; counts the missed starts of the others.
// Returns how many tasks ran.
int CatchUpTasks(const std::string& storeDir);

// One line per task: name, status, last run time, last result, next run time, missed runs
// (separated by tabs).
std::string ListTasks(const std::string& storeDir);

} // namespace tx
