#pragma once
// The files of the scheduler store: one definition per task (<name>.xml, Task Scheduler
// XML) and its run state (<name>.state, "key=value" lines), and the names a task may have.

#include "formats/FileTimes.h"
#include "scheduling/TaskSchedTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

// The nine characters a task name cannot hold, besides control characters.
inline constexpr std::string_view kInvalidTaskNameChars = "*?<>:\"/\\|";

// kSchedOk, or kSchedInvalidName for an empty name, a control character, one of the nine
// characters, or a name too long for a file or unit name.
HResult CheckTaskName(const std::string& name);

// The name escaped as systemd-escape does: "/" as "-", a leading "." and every byte other
// than ASCII letters, digits, ":", "_" and "." as "\xNN".
std::string SystemdEscape(const std::string& text);

struct TRunState {
    TDateTime LastRunTime = 0;
    int32_t LastResult = kSchedTaskHasNotRun;
    int Pid = 0;             // the wrapper's process while the task runs
    int MissedRuns = 0;      // scheduled starts that passed without a run on time
    TDateTime Accounted = 0; // scheduled starts up to here are run or counted as missed
    bool Requested = false;  // a run asked for by the user, which the due check lets pass
};

class TTaskStore {
public:
    explicit TTaskStore(std::string dir) : FDir(std::move(dir)) {}
    const std::string& Dir() const { return FDir; }

    std::string DefinitionPath(const std::string& name) const;
    std::string StatePath(const std::string& name) const;
    // Held by the wrapper while it runs the task.
    std::string LockPath(const std::string& name) const;

    // Stored task names in name order (ignoring case); a missing store is empty.
    HResult Names(std::vector<std::string>& names) const;
    HResult ReadXml(const std::string& name, std::string& xml) const;
    HResult WriteXml(const std::string& name, const std::string& xml) const;
    // Removes the definition, the run state and the lock file.
    HResult Remove(const std::string& name) const;

    TRunState ReadState(const std::string& name) const;
    HResult WriteState(const std::string& name, const TRunState& state) const;

private:
    std::string FDir;
};

// True when the process of the run state is a wrapper still running the task.
bool IsRunAlive(const TRunState& state, const std::string& name);

} // namespace tx
