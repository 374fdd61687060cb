/*
 * Declares thin views over a TTaskDefinition. Each view holds a pointer, reference or shared
 * pointer into the definition and keeps no copy of the data. A write through any view is therefore
 * a write to the definition that XmlText and registration later read. TWinTask owns the settings
 * view and the two collections, whose items are rebuilt from the definition's vectors and share
 * their objects. The views stay valid only as long as the definition object itself.
 */
#pragma once
// A task's definition: registration data, principal, settings, actions and triggers.
// The wrapper objects read and write the definition object at once; the collections are
// rebuilt by Refresh, which makes references taken before it stale.

#include "scheduling/WinTaskTrigger.h"

#include <memory>
#include <string>
#include <vector>

namespace tx {

// Holds a raw pointer into the settings' idle block, so it must not outlive the definition that
// contains it.
class TWinTaskIdleSettings {
public:
    explicit TWinTaskIdleSettings(TIdleSettingsObj& settings) : pIdleSettings(&settings) {}
    int64_t IdleDuration() const;
    void SetIdleDuration(int64_t seconds);
    int64_t WaitTimeout() const;
    void SetWaitTimeout(int64_t seconds);
    bool RestartOnIdle() const { return pIdleSettings->RestartOnIdle; }
    void SetRestartOnIdle(bool value) { pIdleSettings->RestartOnIdle = value; }
    bool StopOnIdleEnd() const { return pIdleSettings->StopOnIdleEnd; }
    void SetStopOnIdleEnd(bool value) { pIdleSettings->StopOnIdleEnd = value; }

private:
    TIdleSettingsObj* pIdleSettings;
};

// Views the definition's settings through a raw pointer. Several accessors map onto fields with
// other names, as their bodies show. Hidden is what the folder's Refresh uses to leave a task out
// of its list.
class TWinTaskSettings {
public:
    explicit TWinTaskSettings(TSettingsObj& settings);

    bool AllowDemandStart() const { return pSettings->AllowDemandStart; }
    void SetAllowDemandStart(bool v) { pSettings->AllowDemandStart = v; }
    bool AllowHardTerminate() const { return pSettings->AllowHardTerminate; }
    void SetAllowHardTerminate(bool v) { pSettings->AllowHardTerminate = v; }
    bool DisallowOnBatteries() const { return pSettings->DisallowStartIfOnBatteries; }
    void SetDisallowOnBatteries(bool v) { pSettings->DisallowStartIfOnBatteries = v; }
    bool Hidden() const { return pSettings->Hidden; }
    void SetHidden(bool v) { pSettings->Hidden = v; }
    bool RunIfMissed() const { return pSettings->StartWhenAvailable; }
    void SetRunIfMissed(bool v) { pSettings->StartWhenAvailable = v; }
    bool RunOnlyIfIdle() const { return pSettings->RunOnlyIfIdle; }
    void SetRunOnlyIfIdle(bool v) { pSettings->RunOnlyIfIdle = v; }
    bool RunOnlyIfNetwork() const { return pSettings->RunOnlyIfNetworkAvailable; }
    void SetRunOnlyIfNetwork(bool v) { pSettings->RunOnlyIfNetworkAvailable = v; }
    bool StopOnBatteries() const { return pSettings->StopIfGoingOnBatteries; }
    void SetStopOnBatteries(bool v) { pSettings->StopIfGoingOnBatteries = v; }
    bool WakeToRun() const { return pSettings->WakeToRun; }
    void SetWakeToRun(bool v) { pSettings->WakeToRun = v; }

    TWinTaskCompatibility Compatibility() const;
    void SetCompatibility(TWinTaskCompatibility value);
    TMultipleInstances MultipleInstances() const;
    void SetMultipleInstances(TMultipleInstances value);
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority value);
    int RestartCount() const { return pSettings->RestartCount; }
    void SetRestartCount(int v) { pSettings->RestartCount = v; }
    // Whole hours.
    int ExecutionTimeLimit() const;
    void SetExecutionTimeLimit(int hours);
    // Whole minutes.
    int RestartInterval() const;
    void SetRestartInterval(int minutes);
    // Whole hours; -1 = not set (written as ""), 0 written as "PT0S".
    int DeleteExpiredTaskAfter() const;
    void SetDeleteExpiredTaskAfter(int hours);

    TWinTaskIdleSettings& IdleSettings() { return FIdleSettings; }

private:
    TSettingsObj* pSettings;
    // Built in the constructor from the same settings object, so it views the idle block of the
    // definition that pSettings points into.
    TWinTaskIdleSettings FIdleSettings;
};

// Shares its action object with the definition's Actions vector, so edits here change the
// definition directly.
class TWinTaskAction {
public:
    explicit TWinTaskAction(std::shared_ptr<TActionObj> action);

    TWinTaskActionType ActionType() const { return FActionType; }
    std::string ActionTypeAsString() const;
    std::string Id() const { return pAction->Id; }
    void SetId(const std::string& v) { pAction->Id = v; }
    // The exec action's program with one pair of enclosing double quotes removed.
    std::string ApplicationPath() const;
    void SetApplicationPath(const std::string& v);
    std::string Arguments() const;
    void SetArguments(const std::string& v);
    std::string WorkingDirectory() const;
    void SetWorkingDirectory(const std::string& v);

    const TActionObj& TaskAction() const { return *pAction; }

private:
    std::shared_ptr<TActionObj> pAction;
    // Cached from the object's Type at construction; it decides which getters return data and
    // which setters take effect.
    TWinTaskActionType FActionType;
};

class TWinTask;

// Item i wraps the definition's action i as long as changes go through TWinTask. operator[] uses
// at(), so a bad index throws std::out_of_range.
class TWinTaskActions {
public:
    explicit TWinTaskActions(TWinTask& task) : FTask(task) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TWinTaskAction& operator[](int index) { return *FItems.at(index); }
    TWinTaskAction& Add(std::shared_ptr<TActionObj> action);
    void Clear() { FItems.clear(); }

private:
    TWinTask& FTask;
    std::vector<std::unique_ptr<TWinTaskAction>> FItems;
};

// Same layout for triggers; Delete erases by position without checking the index.
class TWinTaskTriggers {
public:
    explicit TWinTaskTriggers(TWinTask& task) : FTask(task) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TWinTaskTrigger& operator[](int index) { return *FItems.at(index); }
    TWinTaskTrigger& Add(std::shared_ptr<TTriggerObj> trigger);
    void Delete(int index);
    void Clear() { FItems.clear(); }

private:
    TWinTask& FTask;
    std::vector<std::unique_ptr<TWinTaskTrigger>> FItems;
};

// Copying is deleted because both collections hold a reference to this object and FSettings points
// into the shared definition. A copy would still act on the original's state.
class TWinTask {
public:
    explicit TWinTask(std::shared_ptr<TTaskDefinition> definition);
    TWinTask(const TWinTask&) = delete;
    TWinTask& operator=(const TWinTask&) = delete;

    // Registration data.
    std::string Author() const { return pDefinition->Author; }
    void SetAuthor(const std::string& v) { pDefinition->Author = v; }
    std::string Description() const { return pDefinition->Description; }
    void SetDescription(const std::string& v) { pDefinition->Description = v; }
    std::string Documentation() const { return pDefinition->Documentation; }
    void SetDocumentation(const std::string& v) { pDefinition->Documentation = v; }
    std::string DisplayName() const { return pDefinition->DisplayName; }
    void SetDisplayName(const std::string& v) { pDefinition->DisplayName = v; }
    std::string GroupId() const { return pDefinition->GroupId; }
    void SetGroupId(const std::string& v) { pDefinition->GroupId = v; }
    // Id and SetId read and write the principal's id, not a registration id.
    std::string Id() const { return pDefinition->PrincipalId; }
    void SetId(const std::string& v) { pDefinition->PrincipalId = v; }
    // UserData maps to the definition's Data field.
    std::string UserData() const { return pDefinition->Data; }
    void SetUserData(const std::string& v) { pDefinition->Data = v; }
    // Written without a zone.
    TDateTime Date() const;
    void SetDate(TDateTime value);
    std::string DateAsString() const;

    // Principal.
    std::string UserId() const { return pDefinition->UserId; }
    void SetUserId(const std::string& v) { pDefinition->UserId = v; }
    TLogonType LogonType() const;
    void SetLogonType(TLogonType value);
    bool HighestRunLevel() const { return pDefinition->HighestRunLevel; }
    void SetHighestRunLevel(bool v) { pDefinition->HighestRunLevel = v; }

    TWinTaskSettings& Settings() { return FSettings; }
    std::string CompatibilityAsString() const;

    // -1 means none. It is set by NewAction, IndexOfApp, IndexOfNextExecAction and
    // SetSelectedAction.
    int SelectedAction() const { return FSelectedAction; }
    void SetSelectedAction(int index) { FSelectedAction = index; }
    int ActionCount() const { return FActions.Count(); }
    // Goes through at(), so an out-of-range index throws std::out_of_range.
    TWinTaskAction& Actions(int index) { return FActions[index]; }
    int TriggerCount() const { return FTriggers.Count(); }
    TWinTaskTrigger& Triggers(int index) { return FTriggers[index]; }

    // The whole definition as XML; writing it replaces the definition (throws
    // ETaskSchedulerError with kSchedMalformedXml for XML that does not parse, and then
    // changes nothing) and calls Refresh.
    std::string XmlText() const;
    void SetXmlText(const std::string& xml);

    TWinTaskAction& NewAction(TWinTaskActionType type);
    TWinTaskTrigger& NewTrigger(TWinTaskTriggerType type);
    // An index outside 0 .. TriggerCount-1 returns true and changes nothing.
    bool DeleteTrigger(int index);
    void Refresh();
    // Index of the first exec action whose ApplicationPath ends with appFilter (ignoring
    // case), -1 when none; it becomes SelectedAction.
    int IndexOfApp(const std::string& appFilter);
    // Index of the first exec action at or after fromIndex, -1 when none; becomes
    // SelectedAction.
    int IndexOfNextExecAction(int fromIndex);

    // Read-only access, used when the definition is handed to the service for registration.
    const TTaskDefinition& Definition() const { return *pDefinition; }

private:
    // Must stay declared before FSettings, whose initializer dereferences it; members are
    // initialized in declaration order.
    std::shared_ptr<TTaskDefinition> pDefinition;
    int FSelectedAction = -1;
    TWinTaskActions FActions;
    TWinTaskTriggers FTriggers;
    TWinTaskSettings FSettings;
};

} // namespace tx
