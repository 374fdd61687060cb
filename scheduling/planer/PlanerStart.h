#pragma once
// TxPlaner started with a schedule name runs that schedule's step of the day and ends
// without a window.

#include "scheduling/planer/ScheduleRun.h"

#include <string>

namespace tx {

struct TStartResult {
    bool Done = false; // true: the program ends; false: the window opens
    int ExitCode = 0;  // of the ending program
};

// 'context' names the engine (empty when not found), the settings file and the session;
// 'schedName' and 'options' come from the command line ('options' empty: 'defOptions').
TStartResult StartPlaner(TRunContext context, const std::string& schedName,
                         const std::string& options, const std::string& defOptions, int today);

} // namespace tx
