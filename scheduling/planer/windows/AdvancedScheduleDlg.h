#pragma once
// Advanced options of a scheduled task's trigger: expiry, repetition, run-time limit, and
// the conditions of power, wake-up, missed runs and network.

#include "formats/FileTimes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QSpinBox;

namespace tx {

struct TAdvancedSettings {
    bool UseEndDate = false;
    bool RepeatTask = false;
    bool StopEndDuration = false;
    bool UseLimit = false;
    bool ReRun = false;
    bool PowerOnly = true;
    bool StopBattery = true;
    bool WakeUp = false;
    bool NetworkOnly = false;
    TDateTime EndDate = 0;
    int MinutesLimit = 4320;
    int MinutesInterval = 60;
    int MinutesDuration = 480;
};

class TAdvancedScheduleDialog : public QDialog {
    Q_OBJECT
public:
    TAdvancedScheduleDialog(QWidget* parent, const TAdvancedSettings& settings);
    TAdvancedSettings Settings() const;

private:
    void BuildControls();
    void ShowSettings();

    TAdvancedSettings FSettings;
    QCheckBox* cbExpire = nullptr;
    QDateTimeEdit* dtpEnd = nullptr;
    QCheckBox* cbRepeat = nullptr;
    QSpinBox* speInterval = nullptr;
    QComboBox* cbxIntervalUnit = nullptr;
    QSpinBox* speDuration = nullptr;
    QComboBox* cbxDurationUnit = nullptr;
    QCheckBox* cbStopAtEnd = nullptr;
    QCheckBox* cbLimit = nullptr;
    QSpinBox* speLimit = nullptr;
    QComboBox* cbxLimitUnit = nullptr;
    QCheckBox* cbReRun = nullptr;
    QCheckBox* cbPowerOnly = nullptr;
    QCheckBox* cbStopBattery = nullptr;
    QCheckBox* cbWakeUp = nullptr;
    QCheckBox* cbNetwork = nullptr;
};

// Runs the dialog; true after OK with the values in 'settings'.
bool ExecuteAdvancedScheduleDialog(QWidget* parent, TAdvancedSettings& settings);

} // namespace tx
