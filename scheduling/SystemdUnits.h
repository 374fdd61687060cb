#pragma once
// The systemd user units of a task: tresorix-task-<escaped name>.timer and .service.
// Calendar triggers become OnCalendar= lines (daily and weekly triggers with an interval
// above 1 at the nearest superset, every day or every chosen weekday), boot and logon
// triggers OnBootSec=/OnStartupSec=; the service's ExecCondition= runs the wrapper's due
// check, which decides what a calendar expression cannot say, and ExecStart= runs the
// task through the wrapper.

#include "scheduling/TaskDefinition.h"

#include <string>
#include <vector>

namespace tx {

// The first line of every unit file the suite writes; a unit without it is not ours.
inline constexpr std::string_view kUnitMarker = "# Written by Tresorix for the scheduled task ";

std::string TimerUnitName(const std::string& taskName);
std::string ServiceUnitName(const std::string& taskName);

// The OnCalendar= expressions of one trigger (none for other kinds and disabled triggers).
std::vector<std::string> OnCalendarExpressions(const TTriggerObj& trigger);

struct TUnitFiles {
    std::string Timer;
    std::string Service;
};

// The unit texts; the wrapper is run with the store folder and the task name.
TUnitFiles MakeUnitFiles(const std::string& taskName, const TTaskDefinition& definition,
                         const std::string& wrapper, const std::string& storeDir);

// A word of ExecStart= in double quotes, with "\", """, "%" and "$" escaped.
std::string UnitQuote(const std::string& word);

} // namespace tx
