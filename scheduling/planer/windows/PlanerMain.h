#pragma once
// TxPlaner's window "Configure backup schedules": the list of alternating schedules, the
// edit fields of the selected one, its runs, scheduled tasks and desktop shortcuts.

#include "scheduling/planer/DesktopShortcut.h"
#include "scheduling/planer/ScheduleRun.h"

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace tx {

class TPlanerTasks;

struct TPlanerSetup {
    std::string IniName;     // the settings file
    std::string JobDir;      // default folder of job files, with trailing "/"
    std::string EnginePath;  // empty when the engine was not found
    std::string DefOptions;  // engine options of runs from the window
    std::string ProgramPath; // TxPlaner itself, the target of shortcuts and tasks
    int Wait = 5;
    bool IntAct = false;
};

class THauptForm : public QWidget {
    Q_OBJECT
public:
    explicit THauptForm(TPlanerSetup setup, QWidget* parent = nullptr);
    ~THauptForm() override;

    // Tests replace the engine and the commands the shortcut runs.
    void SetEngineRunner(TEngineRunner* runner) { FEngine = runner; }
    void SetShortcutRunner(TShortcutCommandRunner runner) { FShortcutRunner = std::move(runner); }
    // The scheduled tasks of the schedules; without them the task buttons stay disabled.
    void SetTasks(std::unique_ptr<TPlanerTasks> tasks);

    const TSchedules& Schedules() const { return FSchedules; }
    // Writes the settings file from scratch; false after a write error (shown).
    bool WriteSettings();

protected:
    void closeEvent(class QCloseEvent* event) override;

private:
    QWidget* BuildEditGroup();
    QWidget* BuildButtons();
    void FillList(int select);
    void ShowRow();
    void ShowSchedule(const TSchedTask& schedule);
    TSchedTask EditValues() const;
    int SelectedIndex() const;
    bool CheckEdit(int ownRow);
    void UpdateButtons();
    void StepsChanged(int steps);
    void FirstDayChanged(int index);
    void RefreshActive();

    void NewClick();
    void AddClick();
    void ReplaceClick();
    void RemoveClick();
    void SelectTaskClick();
    void StartClick();
    void EditJobClick();
    void CreateTaskClick();
    void EditTaskClick();
    void ShortcutClick();
    void InfoClick();

    TPlanerSetup FSetup;
    TSchedules FSchedules;
    int FLastWd = 1;
    TProcessEngineRunner FProcessEngine;
    TEngineRunner* FEngine = &FProcessEngine;
    TShortcutCommandRunner FShortcutRunner = RunShortcutCommand;
    std::unique_ptr<TPlanerTasks> FTasks;

    QTreeWidget* lvSchedules = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edTask = nullptr;
    QSpinBox* speCycles = nullptr;
    QSpinBox* speSteps = nullptr;
    QComboBox* cbxFirstDay = nullptr;
    QRadioButton* rbDiff = nullptr;
    QRadioButton* rbIncr = nullptr;
    QCheckBox* cbSilent = nullptr;
    QPushButton* bbReplace = nullptr;
    QPushButton* bbRemove = nullptr;
    QPushButton* bbStart = nullptr;
    QPushButton* bbEditJob = nullptr;
    QPushButton* bbCreateTask = nullptr;
    QPushButton* bbEditTask = nullptr;
};

} // namespace tx
