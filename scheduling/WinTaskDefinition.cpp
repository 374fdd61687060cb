/*
 * Maps the definition object's stored text fields to typed values and back. Durations are kept as
 * ISO 8601 duration text and shown as seconds, minutes or hours. Enum fields pass through
 * conversion helpers. TWinTask builds one wrapper per action and per trigger, each sharing its
 * object with the definition's vectors. Adding or deleting changes the definition and the wrapper
 * list at the same index, so the two stay aligned. SelectedAction is state kept only here, set by
 * NewAction and the search methods.
 */
#include "scheduling/WinTaskDefinition.h"

#include "platform/TextCase.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskXml.h"

namespace tx {

int64_t TWinTaskIdleSettings::IdleDuration() const {
    return IsoDurationToSeconds(pIdleSettings->IdleDuration);
}
void TWinTaskIdleSettings::SetIdleDuration(int64_t seconds) {
    pIdleSettings->IdleDuration = SecondsToIsoDuration(seconds);
}
int64_t TWinTaskIdleSettings::WaitTimeout() const {
    return IsoDurationToSeconds(pIdleSettings->WaitTimeout);
}
void TWinTaskIdleSettings::SetWaitTimeout(int64_t seconds) {
    pIdleSettings->WaitTimeout = SecondsToIsoDuration(seconds);
}

TWinTaskSettings::TWinTaskSettings(TSettingsObj& settings)
    : pSettings(&settings), FIdleSettings(settings.Idle) {}

TWinTaskCompatibility TWinTaskSettings::Compatibility() const {
    return CompatibilityFromValue(pSettings->Compatibility);
}
void TWinTaskSettings::SetCompatibility(TWinTaskCompatibility value) {
    pSettings->Compatibility = CompatibilityValue(value);
}
TMultipleInstances TWinTaskSettings::MultipleInstances() const {
    const int value = pSettings->MultipleInstancesPolicy;
    // Stored values outside 0..3 read as miIgnoreNew rather than as an out-of-range enum.
    return value >= 0 && value <= 3 ? static_cast<TMultipleInstances>(value) : miIgnoreNew;
}
void TWinTaskSettings::SetMultipleInstances(TMultipleInstances value) {
    pSettings->MultipleInstancesPolicy = static_cast<int>(value);
}
TThreadPriority TWinTaskSettings::Priority() const {
    return PriorityFromValue(pSettings->Priority);
}
void TWinTaskSettings::SetPriority(TThreadPriority value) {
    pSettings->Priority = PriorityValue(value);
}
int TWinTaskSettings::ExecutionTimeLimit() const {
    // Truncates to whole hours: a stored 90 minutes is 5400 seconds and reads as 1.
    return static_cast<int>(IsoDurationToSeconds(pSettings->ExecutionTimeLimit) / 3600);
}
void TWinTaskSettings::SetExecutionTimeLimit(int hours) {
    // Widened to 64 bits before multiplying, so large hour counts do not overflow int.
    pSettings->ExecutionTimeLimit = SecondsToIsoDuration(int64_t{hours} * 3600);
}
int TWinTaskSettings::RestartInterval() const {
    return static_cast<int>(IsoDurationToSeconds(pSettings->RestartInterval) / 60);
}
void TWinTaskSettings::SetRestartInterval(int minutes) {
    pSettings->RestartInterval = SecondsToIsoDuration(int64_t{minutes} * 60);
}
int TWinTaskSettings::DeleteExpiredTaskAfter() const {
    if (pSettings->DeleteExpiredTaskAfter.empty())
        return -1;
    return static_cast<int>(IsoDurationToSeconds(pSettings->DeleteExpiredTaskAfter) / 3600);
}
void TWinTaskSettings::SetDeleteExpiredTaskAfter(int hours) {
    // Zero is written as an explicit non-empty text, because the getter treats only empty text as
    // unset. Negative hours clear the field.
    if (hours < 0)
        pSettings->DeleteExpiredTaskAfter.clear();
    else if (hours == 0)
        pSettings->DeleteExpiredTaskAfter = "PT0S";
    else
        pSettings->DeleteExpiredTaskAfter = SecondsToIsoDuration(int64_t{hours} * 3600);
}

// The action type is read once here; a later change to the object's Type is seen only after
// TWinTask::Refresh rebuilds the wrappers.
TWinTaskAction::TWinTaskAction(std::shared_ptr<TActionObj> action)
    : pAction(std::move(action)), FActionType(ActionTypeFromValue(pAction->Type)) {}

std::string TWinTaskAction::ActionTypeAsString() const {
    return ActionTypeText(FActionType);
}
std::string TWinTaskAction::ApplicationPath() const {
    // Non-exec actions have none of these fields: their getters return empty text and their
    // setters do nothing.
    return FActionType == taExec ? DequotePath(pAction->Path) : std::string();
}
void TWinTaskAction::SetApplicationPath(const std::string& v) {
    if (FActionType == taExec)
        pAction->Path = v;
}
std::string TWinTaskAction::Arguments() const {
    return FActionType == taExec ? pAction->Arguments : std::string();
}
void TWinTaskAction::SetArguments(const std::string& v) {
    if (FActionType == taExec)
        pAction->Arguments = v;
}
std::string TWinTaskAction::WorkingDirectory() const {
    return FActionType == taExec ? pAction->WorkingDirectory : std::string();
}
void TWinTaskAction::SetWorkingDirectory(const std::string& v) {
    if (FActionType == taExec)
        pAction->WorkingDirectory = v;
}

TWinTaskAction& TWinTaskActions::Add(std::shared_ptr<TActionObj> action) {
    FItems.push_back(std::make_unique<TWinTaskAction>(std::move(action)));
    return *FItems.back();
}

TWinTaskTrigger& TWinTaskTriggers::Add(std::shared_ptr<TTriggerObj> trigger) {
    FItems.push_back(std::make_unique<TWinTaskTrigger>(std::move(trigger)));
    return *FItems.back();
}

void TWinTaskTriggers::Delete(int index) {
    // No bounds check here; TWinTask::DeleteTrigger checks the index before calling.
    FItems.erase(FItems.begin() + index);
}

// Refresh in the body fills both collections from the definition passed in, so wrappers and
// definition match from the start.
TWinTask::TWinTask(std::shared_ptr<TTaskDefinition> definition)
    : pDefinition(std::move(definition)), FActions(*this), FTriggers(*this),
      FSettings(pDefinition->Settings) {
    Refresh();
}

TDateTime TWinTask::Date() const {
    bool zone = false;
    // The zone flag is read but discarded; SetDate always writes without a zone.
    return IsoTextToDateTime(pDefinition->Date, zone);
}
void TWinTask::SetDate(TDateTime value) {
    pDefinition->Date = DateTimeToIsoText(value, false);
}
std::string TWinTask::DateAsString() const {
    return StoredDateTimeText(Date());
}
TLogonType TWinTask::LogonType() const {
    return LogonTypeFromValue(pDefinition->LogonType);
}
void TWinTask::SetLogonType(TLogonType value) {
    pDefinition->LogonType = LogonTypeValue(value);
}
std::string TWinTask::CompatibilityAsString() const {
    return CompatibilityText(CompatibilityFromValue(pDefinition->Settings.Compatibility));
}

std::string TWinTask::XmlText() const {
    return DefinitionToXml(*pDefinition);
}

void TWinTask::SetXmlText(const std::string& xml) {
    // Parsed into a temporary, so malformed text throws before the definition is touched.
    // Assigning into the existing object keeps its address, which FSettings and the registered
    // task's shared pointer depend on.
    TTaskDefinition parsed;
    std::string detail;
    CheckSched(XmlToDefinition(xml, parsed, detail), detail);
    *pDefinition = std::move(parsed);
    Refresh();
}

TWinTaskAction& TWinTask::NewAction(TWinTaskActionType type) {
    auto action = std::make_shared<TActionObj>();
    action->Type = ActionTypeValue(type);
    // Pushed to the definition and to the wrapper list together, so wrapper i stays the
    // definition's action i. The new action becomes SelectedAction.
    pDefinition->Actions.push_back(action);
    TWinTaskAction& wrapper = FActions.Add(action);
    FSelectedAction = FActions.Count() - 1;
    return wrapper;
}

TWinTaskTrigger& TWinTask::NewTrigger(TWinTaskTriggerType type) {
    auto trigger = std::make_shared<TTriggerObj>();
    trigger->Type = TriggerTypeValue(type);
    // Monthly triggers start with MonthsOfYear at 4095: all twelve low bits set, the top of the
    // range SetMonthsOfYear accepts.
    if (type == ttMonthly || type == ttMonthlyDow)
        trigger->MonthsOfYear = 4095;
    pDefinition->Triggers.push_back(trigger);
    TWinTaskTrigger& wrapper = FTriggers.Add(trigger);
    // Runs after the wrapper exists because it writes through the type checks. The start time
    // becomes now, and the principal's user id is kept only for logon triggers.
    wrapper.SetToDefault(pDefinition->UserId);
    return wrapper;
}

bool TWinTask::DeleteTrigger(int index) {
    if (index < 0 || index >= TriggerCount())
        return true;
    // Both lists lose the same index, keeping the wrappers aligned with the definition.
    pDefinition->Triggers.erase(pDefinition->Triggers.begin() + index);
    FTriggers.Delete(index);
    return true;
}

void TWinTask::Refresh() {
    // Every wrapper is recreated, so earlier references are stale. FSelectedAction is not changed
    // here; TWinRegisteredTask::Refresh brings it back into range.
    FTriggers.Clear();
    FActions.Clear();
    for (const auto& trigger : pDefinition->Triggers)
        FTriggers.Add(trigger);
    for (const auto& action : pDefinition->Actions)
        FActions.Add(action);
}

int TWinTask::IndexOfApp(const std::string& appFilter) {
    FSelectedAction = -1;
    // Both sides are lowercased and the filter must be a suffix of the path: "app.exe" matches
    // C:\Tools\App.exe. An empty filter matches the first exec action.
    const std::string filter = LowerCaseUtf8(appFilter);
    for (int i = 0; i < ActionCount(); ++i) {
        if (FActions[i].ActionType() != taExec)
            continue;
        const std::string path = LowerCaseUtf8(FActions[i].ApplicationPath());
        if (path.size() >= filter.size() &&
            path.compare(path.size() - filter.size(), filter.size(), filter) == 0) {
            FSelectedAction = i;
            break;
        }
    }
    return FSelectedAction;
}

int TWinTask::IndexOfNextExecAction(int fromIndex) {
    FSelectedAction = -1;
    // A negative start counts from 0. With actions exec, non-exec, exec and fromIndex 1, the
    // result is 2.
    for (int i = std::max(fromIndex, 0); i < ActionCount(); ++i) {
        if (FActions[i].ActionType() == taExec) {
            FSelectedAction = i;
            break;
        }
    }
    return FSelectedAction;
}

} // namespace tx
