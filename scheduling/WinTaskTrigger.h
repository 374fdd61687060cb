#pragma once
// One trigger of a task definition. Every property reads or writes the service's object
// at once; a property that does not apply to the trigger's kind reads 0, false or "" and
// ignores writes, and a value outside its range leaves the trigger unchanged.

#include "formats/FileTimes.h"
#include "scheduling/TaskDefinition.h"

#include <memory>
#include <string>

namespace tx {

class TWinTaskTrigger {
public:
    explicit TWinTaskTrigger(std::shared_ptr<TTriggerObj> trigger);

    // StartTime := now (the current clock), LogonUserId := userId (logon triggers only).
    void SetToDefault(const std::string& userId);

    TWinTaskTriggerType TriggerType() const { return FTriggerType; }
    std::string TriggerTypeAsString() const;
    // The human-readable description of the trigger.
    std::string TriggerString() const;

    // Times (0 = none). Reading a text with a zone designator sets UseTimeZone.
    TDateTime StartTime() const;
    void SetStartTime(TDateTime value);
    TDateTime EndTime() const;
    void SetEndTime(TDateTime value);
    bool UseTimeZone() const { return FTimeZone; }
    void SetUseTimeZone(bool value) { FTimeZone = value; }
    int TimeOffset() const { return FTimeOffset; }

    bool Enabled() const;
    void SetEnabled(bool value);
    std::string Id() const;
    void SetId(const std::string& value);
    // Seconds, 0 = none.
    int64_t ExecutionTimeLimit() const;
    void SetExecutionTimeLimit(int64_t seconds);
    // Repetition pattern: seconds, 0 = none.
    int64_t Interval() const;
    void SetInterval(int64_t seconds);
    int64_t Duration() const;
    void SetDuration(int64_t seconds);
    bool StopAtDurationEnd() const;
    void SetStopAtDurationEnd(bool value);

    // Seconds; one-time and calendar triggers.
    int64_t RandomDelay() const;
    void SetRandomDelay(int64_t seconds);
    // Seconds; event, boot and logon triggers.
    int64_t Delay() const;
    void SetDelay(int64_t seconds);
    // Daily: days, accepted when above 0 (16 bits).
    int DaysInterval() const;
    void SetDaysInterval(int value);
    // Weekly and monthly by weekday: bit 0 Sunday .. bit 6 Saturday, accepted 1 .. 127.
    int DaysOfWeek() const;
    void SetDaysOfWeek(int value);
    // Weekly: accepted when above 0.
    int WeeksInterval() const;
    void SetWeeksInterval(int value);
    // Monthly: bit 0 day 1 .. bit 30 day 31; accepted when above 0 as a signed value.
    int32_t DaysOfMonth() const;
    void SetDaysOfMonth(int32_t value);
    // Monthly and monthly by weekday: bit 0 January .. bit 11 December, accepted 1 .. 4095.
    int MonthsOfYear() const;
    void SetMonthsOfYear(int value);
    // Monthly by weekday: bit 0 first .. bit 3 fourth week, bit 4 last; accepted 1 .. 31.
    // Reading adds bit 4 when RunOnLastWeekOfMonth is set.
    int WeeksOfMonth() const;
    void SetWeeksOfMonth(int value);
    bool RunOnLastDayOfMonth() const;
    void SetRunOnLastDayOfMonth(bool value);
    bool RunOnLastWeekOfMonth() const;
    void SetRunOnLastWeekOfMonth(bool value);
    std::string LogonUserId() const;
    void SetLogonUserId(const std::string& value);
    std::string Subscription() const;
    void SetSubscription(const std::string& value);

    const TTriggerObj& Object() const { return *pTrigger; }

private:
    bool Is(std::initializer_list<TWinTaskTriggerType> kinds) const;
    // A date-time text as a value; a zone designator sets UseTimeZone.
    TDateTime ReadTime(const std::string& text) const;

    std::shared_ptr<TTriggerObj> pTrigger;
    TWinTaskTriggerType FTriggerType;
    mutable bool FTimeZone = false; // set when a time read back names a zone
    int FTimeOffset = 0;
};

// The interval phrase of a trigger description ("every hour", "every 15 minutes").
std::string IntervalPhrase(int64_t seconds);

} // namespace tx
