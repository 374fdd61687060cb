/*
 * Maps the scheduler's enumerations to the numbers stored in task definitions and back, gives
 * translated texts for result codes and enumerators, and defines the error raised for failing
 * codes. Reading back is lenient: each FromValue function turns an unknown number into a fixed
 * enumerator instead of failing. The text tables are indexed by enumerator, so their order must
 * follow the enum declarations.
 */
#include "scheduling/TaskSchedTypes.h"

#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <array>
#include <cstring>

namespace tx {

namespace {

struct TCodeText {
    HResult Code;
    const char* Text;
};

// Codes missing from this table, such as kSchedFileNotFound and kSchedAccessDenied, fall through
// to the errno or unknown-code messages below.
constexpr std::array kCodeTexts{
    TCodeText{kSchedOk, "The operation completed successfully."},
    TCodeText{kSchedNotImplemented, "Not implemented."},
    TCodeText{kSchedLockViolation,
              "The crontab is locked by another program. Please try again later."},
    TCodeText{kSchedInvalidName, "The task name contains characters a task cannot hold."},
    TCodeText{kSchedNotOurs, "A file that does not belong to Tresorix is in the way."},
    TCodeText{kSchedTaskRunning, "The task is currently running."},
    TCodeText{kSchedTaskHasNotRun, "The task has not yet run."},
    TCodeText{kSchedServiceNotRunning,
              "Neither a systemd user manager nor cron is available to run scheduled tasks."},
    TCodeText{kSchedInvalidValue, "The task definition holds a value that is not valid."},
    TCodeText{kSchedMalformedXml, "The task definition is not well-formed XML."},
    TCodeText{kSchedTaskDisabled, "The task is disabled."},
    TCodeText{kSchedCommandFailed, "The scheduler command failed."},
    TCodeText{kSchedOldSystem, "Task Scheduler 2.0 is not available on this system."},
};

} // namespace

std::string SchedulerMessage(HResult code) {
    for (const TCodeText& entry : kCodeTexts)
        if (entry.Code == code)
            return _(entry.Text);
    const auto value = static_cast<uint32_t>(code);
    // Codes built by HResultFromErrno carry the errno in their low 16 bits, so kSchedFileNotFound
    // gives the text strerror returns for errno 2.
    if ((value & 0xFFFF0000u) == 0x80070000u)
        return std::strerror(static_cast<int>(value & 0xFFFFu));
    return SafeFormat(_("Unknown error 0x%08X"), {static_cast<unsigned>(value)});
}

ETaskSchedulerError::ETaskSchedulerError(HResult code, const std::string& detail)
    : std::runtime_error(detail.empty() ? SchedulerMessage(code)
                                        : SchedulerMessage(code) + "\n" + detail),
      FCode(code) {}

void CheckSched(HResult code, const std::string& detail) {
    // Only negative codes throw; success codes with a positive value, such as kSchedTaskRunning,
    // pass.
    if (code < 0)
        throw ETaskSchedulerError(code, detail);
}

int ActionTypeValue(TWinTaskActionType type) {
    // Indexed by enumerator: taExec 0, taCom 5, taMail 6 and taMessage 7; ActionTypeFromValue
    // reads any other number as taExec.
    constexpr std::array<int, 4> values{0, 5, 6, 7};
    return values[type];
}

TWinTaskActionType ActionTypeFromValue(int value) {
    switch (value) {
    case 5:
        return taCom;
    case 6:
        return taMail;
    case 7:
        return taMessage;
    default:
        return taExec;
    }
}

int TriggerTypeValue(TWinTaskTriggerType type) {
    // Enumerators up to ttLogon keep their position as value, and the two after it skip 10 and
    // take 11 and 12. When reading back, 10, 12, negative numbers and anything above 11 become
    // ttCustom.
    if (type == ttSessionStateChange)
        return 11;
    if (type == ttCustom)
        return 12;
    return static_cast<int>(type);
}

TWinTaskTriggerType TriggerTypeFromValue(int value) {
    if (value >= 0 && value <= 9)
        return static_cast<TWinTaskTriggerType>(value);
    return value == 11 ? ttSessionStateChange : ttCustom;
}

int CompatibilityValue(TWinTaskCompatibility compatibility) {
    return static_cast<int>(compatibility);
}

TWinTaskCompatibility CompatibilityFromValue(int value) {
    // Out-of-range values are clamped: 4 and above give tcWin10, and 0 and below give tcAT.
    if (value >= 4)
        return tcWin10;
    return value <= 0 ? tcAT : static_cast<TWinTaskCompatibility>(value);
}

int PriorityValue(TThreadPriority priority) {
    // Stored values run the other way: from tpIdle at 10 down to tpTimeCritical at 0, with
    // tpNormal at 5.
    constexpr std::array<int, 7> values{10, 9, 7, 5, 3, 1, 0};
    return values[priority];
}

TThreadPriority PriorityFromValue(int value) {
    // Values between the written ones are grouped: 2 and 3 read as tpHigher, 7 and 8 as tpLower,
    // and 4, 6 and anything unlisted as tpNormal, so each written value reads back as its own
    // enumerator.
    switch (value) {
    case 0:
        return tpTimeCritical;
    case 1:
        return tpHighest;
    case 2:
    case 3:
        return tpHigher;
    case 7:
    case 8:
        return tpLower;
    case 9:
        return tpLowest;
    case 10:
        return tpIdle;
    default:
        return tpNormal;
    }
}

int LogonTypeValue(TLogonType type) {
    return static_cast<int>(type);
}

TLogonType LogonTypeFromValue(int value) {
    // 0 and any number outside 1 to 6 read as ltNone.
    return value >= 1 && value <= 6 ? static_cast<TLogonType>(value) : ltNone;
}

TWinTaskStatus StatusFromServiceState(int state) {
    // Service states 1 to 4 map to disabled, queued, ready and running; any other state gives
    // tsUnknown.
    switch (state) {
    case 1:
        return tsDisabled;
    case 2:
        return tsQueued;
    case 3:
        return tsReady;
    case 4:
        return tsRunning;
    default:
        return tsUnknown;
    }
}

std::string StatusText(TWinTaskStatus status) {
    constexpr std::array texts{"Unknown", "Ready", "Queued", "Running", "Disabled"};
    return _(texts[status]);
}

std::string ActionTypeText(TWinTaskActionType type) {
    constexpr std::array texts{"Start a program", "File handler", "Send an email",
                               "Display a message"};
    return _(texts[type]);
}

std::string TriggerTypeText(TWinTaskTriggerType type) {
    // One text per enumerator in declaration order; ttMonthly and ttMonthlyDow share "Monthly".
    constexpr std::array texts{"On an event",
                               "One time",
                               "Daily",
                               "Weekly",
                               "Monthly",
                               "Monthly",
                               "On idle",
                               "On task creation/modification",
                               "At startup",
                               "At log on",
                               "On session state change",
                               "Custom trigger"};
    return _(texts[type]);
}

std::string CompatibilityText(TWinTaskCompatibility compatibility) {
    constexpr std::array texts{"deprecated", "Windows XP", "Windows Vista", "Windows 7",
                               "Windows 10"};
    return _(texts[compatibility]);
}

TWinTaskCompatibility CurrentCompatibility() {
    // The newest format: this system reads and writes every element of the definition.
    return tcWin10;
}

} // namespace tx
