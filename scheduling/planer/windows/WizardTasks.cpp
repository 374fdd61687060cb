/*
 * Connects one task wizard and the scheduler to the planner's task interface. The constructor
 * gives the wizard the scheduler. ScheduleNames lists the active tasks the wizard reports for the
 * program file whose names start with the schedule action's prefix. CreateTask and EditTask run
 * the wizard.
 */
#include "scheduling/planer/windows/WizardTasks.h"

#include "formats/PathUtils.h"
#include "scheduling/WinTask.h"
#include "scheduling/planer/windows/TaskSchedDlg.h"

namespace tx {

TWizardTasks::TWizardTasks(std::unique_ptr<TWinTaskScheduler> scheduler, QWidget* parent)
    : FScheduler(std::move(scheduler)), FWizard(new TTaskScheduleDialog(parent)) {
    FWizard->InitTaskScheduler(FScheduler.get());
}

TWizardTasks::~TWizardTasks() = default;

std::vector<std::string> TWizardTasks::ScheduleNames() {
    FScheduler->TaskFolder()->Refresh();
    const std::string prefix = ActionInfo(paSchedule).NamePrefix;
    std::vector<std::string> names;
    const std::string program = ExtractFileName(FWizard->ProgramPath());
    // A name equal to the prefix alone is skipped; every other match loses the prefix.
    for (const auto& [name, index] : FWizard->GetActiveTasks(program))
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name.substr(prefix.size()));
    return names;
}

int TWizardTasks::CreateTask(QWidget*, const std::string& schedName, const std::string& options,
                             const std::string& jobDir) {
    return FWizard->Execute(-1, paSchedule, jobDir, schedName, options);
}

int TWizardTasks::EditTask(QWidget*, const std::string& jobDir) {
    int result = mrRetry;
    // The wizard runs again for as long as it answers mrRetry.
    while (result == mrRetry)
        result = FWizard->Execute(0, paSchedule, jobDir, "", "");
    return result;
}

} // namespace tx
