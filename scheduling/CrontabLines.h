#pragma once
// The suite's lines in the user's crontab: one tagged line per task whose schedule has
// times, and one "@reboot" line that catches up missed runs and starts boot and logon
// tasks. Editing replaces only lines that carry the suite's tag; every other line stays
// byte for byte.

#include "scheduling/TaskDefinition.h"

#include <string>

namespace tx {

// The tag that ends a task's line, and the one that ends the @reboot line.
std::string CrontabTag(const std::string& taskName);
std::string CrontabRebootTag();

// The line of a task: its start minutes and hours (every minute when a trigger repeats),
// the wrapper's due check and then its run; "" when the task has no times.
std::string CrontabTaskLine(const std::string& taskName, const TTaskDefinition& definition,
                            const std::string& wrapper, const std::string& storeDir);

std::string CrontabRebootLine(const std::string& wrapper, const std::string& storeDir);

// The crontab with every line ending in 'tag' removed and 'line' (when not empty)
// appended.
std::string ReplaceTaggedLine(const std::string& crontab, const std::string& tag,
                              const std::string& line);

// True when a line of the crontab ends with the tag of a task (not the @reboot tag).
bool HasTaskLines(const std::string& crontab);

// A word for the shell in single quotes, with "%" escaped for cron.
std::string CronShellQuote(const std::string& word);

} // namespace tx
