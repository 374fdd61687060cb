#pragma once
// The list of the scheduled tasks that start the running program, with their status and
// run times: look at a task's properties, run or stop it, enable or disable it, delete
// it, or pick it (and one of its triggers) for editing.

#include "scheduling/WinTask.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tx {

class TSelectSchedTaskDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSelectSchedTaskDialog(QWidget* parent = nullptr);

    // Shows the tasks of the scheduler's folder whose exec action ends with AFilter.
    // mrNo (7) at once when there is none; mrOk with ATaskIndex (0-based folder index) and
    // ATrgIndex (the selected trigger line, 0 without one, -1 for a task without
    // triggers); mrYes when no task is selected or a task was deleted; else mrCancel.
    int Execute(const std::string& ATitle, TWinTaskScheduler& ATaskSchedule,
                const std::string& AFilter, int& ATaskIndex, int& ATrgIndex);

    int SelectedTaskIndex = -1;
    bool Changed = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    int FillList(bool refresh);
    void ShowTask();
    void UpdateRunButton(TWinTaskStatus status);
    void RunClick();
    void EnabledClick(bool on);
    void DeleteClick();
    void HeaderClick(int column);
    void TimerTick();
    TWinRegisteredTask* SelectedTask();
    void SetField(QLabel* field, const std::string& text);

    std::string FFilter;
    TWinTaskScheduler* FWinTask = nullptr;
    std::vector<TWinTaskStatus> LastStatus;
    std::vector<TDateTime> FLastRuns; // a run that began and ended between two ticks
                                      // changes no status but its last run time
    int FSortColumn = 0;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;

    QTreeWidget* lvTasks;
    QGroupBox* gbDetails;
    QLabel* edUser;
    QLabel* edDescription;
    QLabel* edCreated;
    QLabel* edCreator;
    QLabel* edApplication;
    QLabel* edParameters;
    QLabel* edWorkDir;
    QListWidget* lbSchedule;
    QCheckBox* swEnabled;
    QLabel* laStatus;
    QLabel* laBackend;
    QPushButton* btRun;
    QPushButton* btDelete;
    QPushButton* btEdit;
    QPushButton* btClose;
    QTimer* Timer;
};

// Creates the dialog, runs Execute and frees it.
int SelectScheduledTask(const std::string& ATitle, TWinTaskScheduler& ATaskSchedule,
                        const std::string& AFilter, int& ATrgIndex, int& ATaskIndex);

// The text shown for a last result: the scheduler's message for its own codes, the exit
// code otherwise; "" for 0.
std::string LastResultText(int32_t result);

} // namespace tx
