#pragma once
// A task's definition as the scheduler service keeps it: the values of the Task Scheduler
// XML form, times and durations as their texts. The wrapper classes (WinTask.h) read and
// write these objects and convert the texts; TaskXml.h turns them into XML and back.

#include "scheduling/TaskSchedTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tx {

struct TTriggerObj {
    int Type = 1; // value of TriggerTypeValue
    std::string Id;
    bool Enabled = true;
    std::string StartBoundary, EndBoundary; // date-time texts
    std::string ExecutionTimeLimit;         // duration text
    std::string RepInterval, RepDuration;   // repetition pattern, duration texts
    bool StopAtDurationEnd = false;
    std::string RandomDelay; // calendar and one-time triggers
    std::string Delay;       // event, boot, logon and registration triggers
    int DaysInterval = 1;
    int WeeksInterval = 1;
    int DaysOfWeek = 0;       // bit 0 Sunday .. bit 6 Saturday
    uint32_t DaysOfMonth = 0; // bit 0 day 1 .. bit 30 day 31
    int MonthsOfYear = 0;     // bit 0 January .. bit 11 December
    int WeeksOfMonth = 0;     // bit 0 first .. bit 3 fourth week, bit 4 last week
    bool RunOnLastDayOfMonth = false;
    bool RunOnLastWeekOfMonth = false;
    std::string UserId;       // logon triggers
    std::string Subscription; // event triggers
};

struct TActionObj {
    int Type = 0; // value of ActionTypeValue
    std::string Id;
    std::string Path, Arguments, WorkingDirectory; // exec actions
};

struct TIdleSettingsObj {
    std::string IdleDuration = "PT10M", WaitTimeout = "PT1H";
    bool RestartOnIdle = false, StopOnIdleEnd = true;
};

struct TSettingsObj {
    bool Enabled = true;
    bool AllowDemandStart = true, AllowHardTerminate = true;
    bool DisallowStartIfOnBatteries = true, StopIfGoingOnBatteries = true;
    bool Hidden = false, StartWhenAvailable = false, RunOnlyIfIdle = false;
    bool RunOnlyIfNetworkAvailable = false, WakeToRun = false;
    int Compatibility = 2;           // value of CompatibilityValue
    int MultipleInstancesPolicy = 2; // miIgnoreNew
    int Priority = 7;                // value of PriorityValue
    int RestartCount = 0;
    std::string RestartInterval;
    std::string ExecutionTimeLimit = "PT72H";
    std::string DeleteExpiredTaskAfter;
    TIdleSettingsObj Idle;
};

struct TTaskDefinition {
    // registration data
    std::string Author, Description, Documentation, Date;
    // principal
    std::string PrincipalId, UserId, GroupId, DisplayName;
    int LogonType = 3; // value of LogonTypeValue (ltToken)
    bool HighestRunLevel = false;
    std::string Data; // the UserData text
    TSettingsObj Settings;
    std::vector<std::shared_ptr<TTriggerObj>> Triggers;
    std::vector<std::shared_ptr<TActionObj>> Actions;
};

} // namespace tx
