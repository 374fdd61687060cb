#pragma once
// The "Scheduled Task Wizard": creates or edits one scheduled task that starts the running
// program (TxPlaner with a schedule name, Mailvor with a mail profile). Its pages: the
// command line's options, one trigger with its advanced options, and the account.

#include "dialogs/DialogTypes.h"
#include "scheduling/WinTask.h"
#include "scheduling/planer/TaskOptions.h"
#include "scheduling/planer/windows/AdvancedScheduleDlg.h"

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace tx {

class TTaskScheduleDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTaskScheduleDialog(QWidget* parent = nullptr);
    ~TTaskScheduleDialog() override;

    // The scheduler (not owned) the editor registers with.
    void InitTaskScheduler(TWinTaskScheduler* scheduler) { TaskSchedule = scheduler; }
    bool IsAvailable() const { return TaskSchedule != nullptr; }
    // The program the tasks start; by default the running one.
    void SetProgramPath(const std::string& path) { FProgram = path; }
    const std::string& ProgramPath() const { return FProgram; }

    // index -1: a new task; 0: pick one of the program's tasks; n: task n of the folder.
    int Execute(int index, TTxAction action, const std::string& path, const std::string& task,
                const std::string& options);

    // 1-based number of the first task whose UserData is the kind's word, "-" and userId
    // (ignoring case); 0 when none.
    int GetUserTask(TTxAction action, const std::string& userId);
    std::string GetStatus(int index);
    void RunTask(int index);
    void DeleteTask(int index);
    // Name and 0-based folder index of every task with an exec action of the program.
    std::vector<std::pair<std::string, int>> GetActiveTasks(const std::string& filter);

private:
    void BuildControls();
    QWidget* BuildOptionsPage();
    QWidget* BuildSchedulePage();
    QWidget* BuildAccountPage();
    QWidget* BuildDailyPanel();
    QWidget* BuildWeeklyPanel();
    QWidget* BuildMonthlyPanel();
    QWidget* BuildOncePanel();
    QWidget* BuildEventPanel();

    int ChooseTask(int index, const std::string& task, const std::string& options);
    bool ProposeNewTask(const std::string& task, const std::string& options, std::string& name);
    int CreateDefinition(const std::string& name);
    void ResetControls();
    void FillFromTask();
    bool FillFromTrigger();
    void ShowOptions(const TTaskOptions& options);
    TTaskOptions ReadOptions() const;
    void UpdateOptions();
    void ShowPage(int page);
    void NextClick();
    bool CheckTasks();
    int Save();
    void SaveTrigger();
    void SaveTriggerKind(TWinTaskTrigger& trigger, TWinTaskTriggerType kind);
    std::string CommandLine() const;
    TWinTaskTriggerType ChosenKind() const;
    void ShowDelay(QCheckBox* box, QSpinBox* spin, QComboBox* unit, int64_t seconds);
    int64_t ReadDelay(const QCheckBox* box, const QSpinBox* spin, const QComboBox* unit) const;

    TWinTaskScheduler* TaskSchedule = nullptr;
    std::string FProgram;
    std::string FPath;
    std::string FTask;
    std::string FTaskName;
    std::string FProposedCommand;
    TTxAction TxAction = paSchedule;
    bool ShowProgPage = true;
    int ActErr = 0;
    int FTrigger = -1; // 0-based trigger being edited; -1: a new one
    std::unique_ptr<TWinTask> FNewTask;
    TWinTask* FTaskDef = nullptr;
    TAdvancedSettings AdvSet;
    std::string wut;
    TTaskOptions FOptions;

    QStackedWidget* pcPages = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    // options page
    QLabel* laTasks = nullptr;
    QLineEdit* edJobName = nullptr;
    QLineEdit* leDesc = nullptr;
    QLineEdit* edTasks = nullptr;
    QPushButton* btnTask = nullptr;
    QCheckBox* cbHide = nullptr;
    QCheckBox* cbParallel = nullptr;
    QComboBox* cbxPrompt = nullptr;
    QSpinBox* reWait = nullptr;
    QComboBox* cbxPriority = nullptr;
    QLineEdit* edIniFile = nullptr;
    QComboBox* cbLog = nullptr;
    QComboBox* rgEnd = nullptr;
    QPushButton* btnErrors = nullptr;
    QLineEdit* edUserOptions = nullptr;
    QLineEdit* edOptions = nullptr;
    QLineEdit* edWorkDir = nullptr;
    // schedule page
    QLabel* laTrigger = nullptr;
    QComboBox* rgCycle = nullptr;
    QCheckBox* cbEnabled = nullptr;
    QDateEdit* dtpDate = nullptr;
    QTimeEdit* dtpTime = nullptr;
    QStackedWidget* pcTrigger = nullptr;
    QRadioButton* rbEveryDay = nullptr;
    QRadioButton* rbEvery = nullptr;
    QSpinBox* reDays = nullptr;
    QSpinBox* reWeeks = nullptr;
    QCheckBox* cbWeekday[7] = {};
    QRadioButton* rbDays = nullptr;
    QRadioButton* rbOn = nullptr;
    QListWidget* clbDays = nullptr;
    QListWidget* clbWeeks = nullptr;
    QListWidget* clbWeekdays = nullptr;
    QCheckBox* cbMonth[12] = {};
    QCheckBox* cbRandom = nullptr;
    QSpinBox* reRandom = nullptr;
    QComboBox* cbxRandomUnit = nullptr;
    QLabel* laEvent = nullptr;
    QCheckBox* cbActivate = nullptr;
    QCheckBox* cbDelay = nullptr;
    QSpinBox* reDelay = nullptr;
    QComboBox* cbxDelayUnit = nullptr;
    QLabel* laLogonUser = nullptr;
    QPushButton* btnUserEvent = nullptr;
    QPushButton* btnResetEvent = nullptr;
    // account page
    QLineEdit* edUser = nullptr;
    QCheckBox* cbRunLevel = nullptr;
};

// The wake-up event query the editor proposes.
extern const char* const kDefaultWakeQuery;

} // namespace tx
