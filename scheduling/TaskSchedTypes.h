#pragma once
// The scheduler's model of a task: its enumerations with the values exchanged with the
// scheduler service, their display texts, the result codes of the service and the error
// that property access and task operations raise.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tx {

// A result of the scheduler service: 0 or positive for success, negative for failure.
using HResult = int32_t;

constexpr HResult MakeHResult(uint32_t code) {
    return static_cast<HResult>(code);
}

// The result codes the scheduler gives, each with its message (SchedulerMessage).
inline constexpr HResult kSchedOk = 0;
inline constexpr HResult kSchedNotImplemented = MakeHResult(0x80004001); // no such operation
inline constexpr HResult kSchedFileNotFound = MakeHResult(0x80070002);   // no such task/folder
inline constexpr HResult kSchedAccessDenied = MakeHResult(0x80070005);   // store not writable
inline constexpr HResult kSchedLockViolation = MakeHResult(0x80070021);  // crontab is locked
inline constexpr HResult kSchedInvalidName = MakeHResult(0x8007007B);    // unusable task name
inline constexpr HResult kSchedNotOurs = MakeHResult(0x800700B7);        // foreign file in the way
inline constexpr HResult kSchedTaskRunning = MakeHResult(0x00041301);   // last result while running
inline constexpr HResult kSchedTaskHasNotRun = MakeHResult(0x00041303); // last result before a run
inline constexpr HResult kSchedServiceNotRunning = MakeHResult(0x80041315);
inline constexpr HResult kSchedInvalidValue = MakeHResult(0x80041318);
inline constexpr HResult kSchedMalformedXml = MakeHResult(0x8004131A);
inline constexpr HResult kSchedTaskDisabled = MakeHResult(0x80041326);
inline constexpr HResult kSchedCommandFailed = MakeHResult(0x80004005); // systemctl/crontab failed
inline constexpr HResult kSchedOldSystem = MakeHResult(0xA0001322);     // never on this system

// A failure code made from an errno.
constexpr HResult HResultFromErrno(int error) {
    return MakeHResult(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

// The message for a result code (the errno text for codes made from an errno).
std::string SchedulerMessage(HResult code);

// Raised by property access and task and trigger operations when the service fails.
class ETaskSchedulerError : public std::runtime_error {
public:
    ETaskSchedulerError(HResult code, const std::string& detail);
    HResult Code() const { return FCode; }

private:
    HResult FCode;
};

// Throws ETaskSchedulerError for a negative code.
void CheckSched(HResult code, const std::string& detail = {});

enum TWinTaskActionType { taExec, taCom, taMail, taMessage };

enum TWinTaskTriggerType {
    ttEvent,
    ttTime,
    ttDaily,
    ttWeekly,
    ttMonthly,
    ttMonthlyDow,
    ttIdle,
    ttRegistration,
    ttBoot,
    ttLogon,
    ttSessionStateChange,
    ttCustom,
};

enum TWinTaskCompatibility { tcAT, tcXP, tcVista, tcWin7, tcWin10 };

enum TMultipleInstances { miParallel, miQueue, miIgnoreNew, miStopExisting };

enum TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical,
};

enum TLogonType { ltNone, ltPassword, ltS4U, ltToken, ltGroup, ltService, ltTokenPassword };

enum TWinTaskStatus { tsUnknown, tsReady, tsQueued, tsRunning, tsDisabled };

// Values exchanged with the service and how a value read back is taken.
int ActionTypeValue(TWinTaskActionType type);
TWinTaskActionType ActionTypeFromValue(int value);
int TriggerTypeValue(TWinTaskTriggerType type);
TWinTaskTriggerType TriggerTypeFromValue(int value);
int CompatibilityValue(TWinTaskCompatibility compatibility);
TWinTaskCompatibility CompatibilityFromValue(int value);
int PriorityValue(TThreadPriority priority);
TThreadPriority PriorityFromValue(int value);
int LogonTypeValue(TLogonType type);
TLogonType LogonTypeFromValue(int value);
TWinTaskStatus StatusFromServiceState(int state);

// Display texts (translated).
std::string StatusText(TWinTaskStatus status);
std::string ActionTypeText(TWinTaskActionType type);
std::string TriggerTypeText(TWinTaskTriggerType type);
std::string CompatibilityText(TWinTaskCompatibility compatibility);

// The compatibility of tasks made on the running system.
TWinTaskCompatibility CurrentCompatibility();

} // namespace tx
