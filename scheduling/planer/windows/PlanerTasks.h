#pragma once
// The scheduled tasks that start TxPlaner with a schedule name, as the window uses them.

#include <string>
#include <vector>

class QWidget;

namespace tx {

class TPlanerTasks {
public:
    virtual ~TPlanerTasks() = default;
    // The schedule names that a scheduled task starts ("Schedule-<name>").
    virtual std::vector<std::string> ScheduleNames() = 0;
    // The task editor for a new task of the schedule; the editor's modal result.
    virtual int CreateTask(QWidget* parent, const std::string& schedName,
                           const std::string& options, const std::string& jobDir) = 0;
    // The task editor on a task picked from TxPlaner's tasks; the editor's modal result.
    virtual int EditTask(QWidget* parent, const std::string& jobDir) = 0;
};

} // namespace tx
