#pragma once
// Backup jobs as the watchdog reads them: whether a job can serve it at all, its source
// folders, and a task's settings taken from it.

#include "watchdog/MonTask.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

enum TJobCheck { jcUsable = 0, jcInvalid = 1, jcMissing = 2, jcUnreadable = 3 };

// Checks a job file; with 'sources', also collects its existing source folders (a job
// without any is then invalid).
TJobCheck CheckJob(const std::string& job, std::vector<std::string>* sources = nullptr);

// The message shown for a check result other than jcUsable.
std::string JobCheckMessage(TJobCheck check, const std::string& job);

// What the program supplies where a job leaves a value to it.
struct TTaskDefaults {
    std::string DriveId = "Drv?";
    std::string NoCompress;
};

using TLogLine = std::function<void(const std::string& line)>;

// Reads the destination, layout, compression and filters of the task from its job. A job
// that cannot be read, or one that does not name the task's folder as a source, or a
// folder that is gone, is logged and makes the task invalid; returns whether it is valid.
bool ReadTaskSettings(TMonTask& task, const TTaskDefaults& defaults, const TLogLine& log);

// A section or key name numbered with a fixed count of digits ("Dir000", "Monitor07").
std::string NumberedKey(std::string_view prefix, size_t n, size_t digits);

// The built-in list of types that are not compressed; always appended to the settings'.
std::string BuiltInNoCompress();

} // namespace tx
