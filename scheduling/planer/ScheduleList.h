#pragma once
// The alternating backup schedules and TxPlaner's settings file that keeps them: one
// section "SchedNN" per schedule below "Config" with the window position, the job folder
// and the number of schedules.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

struct TSchedTask {
    std::string SName;   // unique in the list, ignoring case
    std::string Task;    // full path of the backup job file
    int Cycles = 2;      // 1 .. 499
    int Steps = 7;       // 2 .. 999 per cycle; 7 makes a weekly schedule
    int FirstDay = 1;    // weekly: 1 Monday .. 7 Sunday; 0 for other schedules
    int NextCyc = 0;     // step due next, 1 .. Cycles*Steps; 0 = not started
    int LastFull = 0;    // weekly: step of the last full backup; 0 = none
    int LastDay = 0;     // day number of the last started run; 0 = none
    bool Diff = true;    // differential (true) or incremental steps between full ones
    bool Silent = false; // reports to the system log instead of message boxes
    bool Active = false; // not stored: a scheduled task starts this schedule

    bool Weekly() const { return Steps == 7; }
    int TotalSteps() const { return Cycles * Steps; }
};

using TSchedules = std::vector<TSchedTask>;

// At most this many schedules are written.
inline constexpr int kMaxSchedules = 99;

struct TPlanerSettings {
    int Top = -1;
    int Left = -1;
    std::string JobDir; // empty: the default job folder
    TSchedules Schedules;
};

// "Sched" and the two-digit list index.
std::string ScheduleSection(int index);

// The settings of the file; a missing file gives no schedules.
TPlanerSettings ReadPlanerSettings(const std::string& iniName);

// Rewrites the file from scratch with the program identity and the first kMaxSchedules
// schedules. Throws EWriteError.
void WritePlanerSettings(const std::string& iniName, const TPlanerSettings& settings);

// Writes the progress (NextCycle, LastFull, LastDay) of the schedule at 'index', keeping
// every other entry of the file. Throws EWriteError.
void WriteScheduleState(const std::string& iniName, int index, const TSchedTask& schedule);

// The list index of the schedule named 'name' (ignoring case); -1 when there is none.
int FindSchedule(const TSchedules& schedules, std::string_view name);

// The most steps a schedule may have in all: 693 for weekly ones, else 999.
int MaxTotalSteps(int steps);

// Why the stored values of a schedule cannot be run (a user's text), or empty: cycles and
// steps outside their ranges, too many steps in all, a weekday or progress counter that
// does not fit the cycle.
std::string ScheduleFault(const TSchedTask& schedule);

} // namespace tx

namespace tx {

// The field a failed check of the edit fields points at.
enum TEditField { efNone, efName, efTask, efCycles, efSteps };

struct TEditFault {
    TEditField Field = efNone;
    std::string Message;
};

// Checks the edit values before "Add" (ownRow -1) or "Replace" (the selected row): a name,
// unique among the other rows, an existing job file, and not too many steps in all.
TEditFault CheckScheduleEdit(const TSchedules& schedules, int ownRow, const TSchedTask& edit);

} // namespace tx
