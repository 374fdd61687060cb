#pragma once
// The schedules' scheduled tasks through the task wizard and the scheduler.

#include "scheduling/planer/windows/PlanerTasks.h"

#include <memory>

namespace tx {

class TTaskScheduleDialog;
class TWinTaskScheduler;

class TWizardTasks : public TPlanerTasks {
public:
    // The scheduler is kept; the wizard is created once and kept too.
    explicit TWizardTasks(std::unique_ptr<TWinTaskScheduler> scheduler, QWidget* parent);
    ~TWizardTasks() override;

    std::vector<std::string> ScheduleNames() override;
    int CreateTask(QWidget* parent, const std::string& schedName, const std::string& options,
                   const std::string& jobDir) override;
    int EditTask(QWidget* parent, const std::string& jobDir) override;

    TTaskScheduleDialog& Wizard() { return *FWizard; }

private:
    std::unique_ptr<TWinTaskScheduler> FScheduler;
    TTaskScheduleDialog* FWizard;
};

} // namespace tx
