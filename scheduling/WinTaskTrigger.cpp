/*
 * Shows one trigger object as typed properties, each gated by the trigger type fixed at
 * construction. For a field the type does not use, the getter returns 0, false or empty text and
 * the setter does nothing. Setters with a range also drop values outside it without reporting.
 * Times and durations are kept as ISO text. Besides the pointer, the only state is FTimeZone:
 * reading a zoned boundary turns it on, so later writes keep the zone.
 */
#include "scheduling/WinTaskTrigger.h"

#include "scheduling/TaskConversions.h"

#include <algorithm>

namespace tx {

TWinTaskTrigger::TWinTaskTrigger(std::shared_ptr<TTriggerObj> trigger)
    : pTrigger(std::move(trigger)), FTriggerType(TriggerTypeFromValue(pTrigger->Type)) {}

bool TWinTaskTrigger::Is(std::initializer_list<TWinTaskTriggerType> kinds) const {
    // Linear search of the listed types; each gated property calls it once.
    return std::find(kinds.begin(), kinds.end(), FTriggerType) != kinds.end();
}

void TWinTaskTrigger::SetToDefault(const std::string& userId) {
    // Goes through the setters, so the logon user id is stored only for logon triggers and the
    // start time follows the current zone setting.
    SetStartTime(NowDateTime());
    SetLogonUserId(userId);
}

std::string TWinTaskTrigger::TriggerTypeAsString() const {
    return TriggerTypeText(FTriggerType);
}

TDateTime TWinTaskTrigger::ReadTime(const std::string& text) const {
    bool zone = false;
    const TDateTime value = IsoTextToDateTime(text, zone);
    // FTimeZone is mutable and is only ever turned on: after a zoned StartTime or EndTime is read,
    // both setters write zoned text. Reading a boundary before writing it therefore keeps the
    // stored style.
    if (zone)
        FTimeZone = true;
    return value;
}

TDateTime TWinTaskTrigger::StartTime() const {
    return ReadTime(pTrigger->StartBoundary);
}

void TWinTaskTrigger::SetStartTime(TDateTime value) {
    pTrigger->StartBoundary = DateTimeToIsoText(value, FTimeZone);
}

TDateTime TWinTaskTrigger::EndTime() const {
    return ReadTime(pTrigger->EndBoundary);
}

void TWinTaskTrigger::SetEndTime(TDateTime value) {
    pTrigger->EndBoundary = DateTimeToIsoText(value, FTimeZone);
}

bool TWinTaskTrigger::Enabled() const {
    return pTrigger->Enabled;
}
void TWinTaskTrigger::SetEnabled(bool value) {
    pTrigger->Enabled = value;
}
std::string TWinTaskTrigger::Id() const {
    return pTrigger->Id;
}
void TWinTaskTrigger::SetId(const std::string& value) {
    pTrigger->Id = value;
}

int64_t TWinTaskTrigger::ExecutionTimeLimit() const {
    return IsoDurationToSeconds(pTrigger->ExecutionTimeLimit);
}
void TWinTaskTrigger::SetExecutionTimeLimit(int64_t seconds) {
    pTrigger->ExecutionTimeLimit = SecondsToIsoDuration(seconds);
}
int64_t TWinTaskTrigger::Interval() const {
    return IsoDurationToSeconds(pTrigger->RepInterval);
}
void TWinTaskTrigger::SetInterval(int64_t seconds) {
    pTrigger->RepInterval = SecondsToIsoDuration(seconds);
}
int64_t TWinTaskTrigger::Duration() const {
    return IsoDurationToSeconds(pTrigger->RepDuration);
}
void TWinTaskTrigger::SetDuration(int64_t seconds) {
    pTrigger->RepDuration = SecondsToIsoDuration(seconds);
}
bool TWinTaskTrigger::StopAtDurationEnd() const {
    return pTrigger->StopAtDurationEnd;
}
void TWinTaskTrigger::SetStopAtDurationEnd(bool value) {
    pTrigger->StopAtDurationEnd = value;
}

int64_t TWinTaskTrigger::RandomDelay() const {
    // Only time-based triggers carry a random delay; the others read 0 and ignore writes.
    if (!Is({ttTime, ttDaily, ttWeekly, ttMonthly, ttMonthlyDow}))
        return 0;
    return IsoDurationToSeconds(pTrigger->RandomDelay);
}
void TWinTaskTrigger::SetRandomDelay(int64_t seconds) {
    if (Is({ttTime, ttDaily, ttWeekly, ttMonthly, ttMonthlyDow}))
        pTrigger->RandomDelay = SecondsToIsoDuration(seconds);
}

int64_t TWinTaskTrigger::Delay() const {
    // Event, boot and logon triggers use this delay instead of RandomDelay.
    return Is({ttEvent, ttBoot, ttLogon}) ? IsoDurationToSeconds(pTrigger->Delay) : 0;
}
void TWinTaskTrigger::SetDelay(int64_t seconds) {
    if (Is({ttEvent, ttBoot, ttLogon}))
        pTrigger->Delay = SecondsToIsoDuration(seconds);
}

int TWinTaskTrigger::DaysInterval() const {
    return Is({ttDaily}) ? pTrigger->DaysInterval : 0;
}
void TWinTaskTrigger::SetDaysInterval(int value) {
    // Accepts 1..65535; 0 or a larger value leaves the old interval.
    if (Is({ttDaily}) && value > 0 && value <= 0xFFFF)
        pTrigger->DaysInterval = value;
}

int TWinTaskTrigger::DaysOfWeek() const {
    return Is({ttWeekly, ttMonthlyDow}) ? pTrigger->DaysOfWeek : 0;
}
void TWinTaskTrigger::SetDaysOfWeek(int value) {
    // Accepts 1..127, the seven low bits; 0 or any higher bit leaves the old value.
    if (Is({ttWeekly, ttMonthlyDow}) && value >= 1 && value <= 127)
        pTrigger->DaysOfWeek = value;
}

int TWinTaskTrigger::WeeksInterval() const {
    return Is({ttWeekly}) ? pTrigger->WeeksInterval : 0;
}
void TWinTaskTrigger::SetWeeksInterval(int value) {
    if (Is({ttWeekly}) && value > 0)
        pTrigger->WeeksInterval = value;
}

int32_t TWinTaskTrigger::DaysOfMonth() const {
    return Is({ttMonthly}) ? static_cast<int32_t>(pTrigger->DaysOfMonth) : 0;
}
void TWinTaskTrigger::SetDaysOfMonth(int32_t value) {
    // Checked while still signed, so negatives are refused before the cast to unsigned.
    if (Is({ttMonthly}) && value > 0)
        pTrigger->DaysOfMonth = static_cast<uint32_t>(value);
}

int TWinTaskTrigger::MonthsOfYear() const {
    return Is({ttMonthly, ttMonthlyDow}) ? pTrigger->MonthsOfYear : 0;
}
void TWinTaskTrigger::SetMonthsOfYear(int value) {
    // Accepts 1..4095, the twelve low bits.
    if (Is({ttMonthly, ttMonthlyDow}) && value >= 1 && value <= 4095)
        pTrigger->MonthsOfYear = value;
}

int TWinTaskTrigger::WeeksOfMonth() const {
    if (!Is({ttMonthlyDow}))
        return 0;
    // Bit 0x10 is added when RunOnLastWeekOfMonth is set: WeeksOfMonth 3 with the flag reads as
    // 19. The setter stores its value as given and leaves RunOnLastWeekOfMonth unchanged.
    return pTrigger->WeeksOfMonth | (pTrigger->RunOnLastWeekOfMonth ? 0x10 : 0);
}
void TWinTaskTrigger::SetWeeksOfMonth(int value) {
    if (Is({ttMonthlyDow}) && value >= 1 && value <= 31)
        pTrigger->WeeksOfMonth = value;
}

bool TWinTaskTrigger::RunOnLastDayOfMonth() const {
    // False for any non-monthly trigger, whatever the stored flag.
    return Is({ttMonthly}) && pTrigger->RunOnLastDayOfMonth;
}
void TWinTaskTrigger::SetRunOnLastDayOfMonth(bool value) {
    if (Is({ttMonthly}))
        pTrigger->RunOnLastDayOfMonth = value;
}

bool TWinTaskTrigger::RunOnLastWeekOfMonth() const {
    return Is({ttMonthlyDow}) && pTrigger->RunOnLastWeekOfMonth;
}
void TWinTaskTrigger::SetRunOnLastWeekOfMonth(bool value) {
    if (Is({ttMonthlyDow}))
        pTrigger->RunOnLastWeekOfMonth = value;
}

std::string TWinTaskTrigger::LogonUserId() const {
    return Is({ttLogon}) ? pTrigger->UserId : std::string();
}
void TWinTaskTrigger::SetLogonUserId(const std::string& value) {
    if (Is({ttLogon}))
        pTrigger->UserId = value;
}

std::string TWinTaskTrigger::Subscription() const {
    return Is({ttEvent}) ? pTrigger->Subscription : std::string();
}
void TWinTaskTrigger::SetSubscription(const std::string& value) {
    if (Is({ttEvent}))
        pTrigger->Subscription = value;
}

} // namespace tx
