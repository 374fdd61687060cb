/*
 * Converts trigger values between the scheduler's stored form (seconds, minutes, Sunday-first
 * weekday bits) and the editor's display units, capping each value at the maximum of its unit.
 */
#include "scheduling/planer/TriggerValues.h"

#include <algorithm>

namespace tx {

namespace {

constexpr int kHour = 3600;
constexpr int kMinute = 60;
constexpr int kMinutesPerDay = 1440;

} // namespace

TUnitValue DelayInUnit(int s) {
    // E.g. 7200 gives 2 hours, 50000 gives 13 hours (the division truncates), 90 gives 90 seconds
    // and 1830 gives 30 minutes; zero gives 0 hours.
    if (s % kHour == 0 || s >= 43200)
        return {tuHours, std::min(s / kHour, 24), 24};
    if (s % kMinute != 0 && s < 1800)
        return {tuSeconds, std::min(s, 599), 599};
    return {tuMinutes, std::min(s / kMinute, 719), 719};
}

TUnitValue UnitDefault(TTimeUnit unit) {
    switch (unit) {
    case tuHours:
        return {tuHours, 1, 24};
    case tuMinutes:
        return {tuMinutes, 1, 719};
    case tuSeconds:
        break;
    }
    return {tuSeconds, 30, 599};
}

int UnitStep(TTimeUnit unit) {
    return unit == tuHours ? 1 : 10;
}

int UnitSeconds(TTimeUnit unit) {
    return unit == tuHours ? kHour : unit == tuMinutes ? kMinute : 1;
}

TUnitValue MinutesInUnit(int minutes) {
    if (minutes % 60 == 0)
        return {tuHours, minutes / 60, 167};
    return {tuMinutes, minutes, 1439};
}

TLimitValue LimitInUnit(int minutes) {
    // E.g. 4320 gives 3 days, 10100 gives 7 days, 1500 gives 25 hours and 90 gives 90 minutes.
    if (minutes % kMinutesPerDay == 0 || minutes >= 10080)
        return {luDays, minutes / kMinutesPerDay};
    if (minutes < kMinutesPerDay && minutes % 60 != 0)
        return {luMinutes, minutes};
    return {luHours, minutes / 60};
}

int LimitMinutes(const TLimitValue& v) {
    return v.Unit == luDays ? v.Value * kMinutesPerDay : v.Unit == luHours ? v.Value * 60 : v.Value;
}

int MondayFirstToSundayFirst(int days) {
    // A one-bit rotation: Monday (1) becomes 2, and Sunday (0x40) becomes 1.
    return ((days << 1) & 0x7E) | ((days >> 6) & 1);
}

int SundayFirstToMondayFirst(int days) {
    return ((days >> 1) & 0x3F) | ((days & 1) << 6);
}

int RoundToMinute(int secondsOfDay) {
    // Halves round up: 89 gives 60, 90 gives 120.
    return (secondsOfDay + 30) / kMinute * kMinute;
}

std::string TriggerOrdinal(int number) {
    static const char* const first[] = {"1st ", "2nd ", "3rd "};
    return number >= 1 && number <= 3 ? first[number - 1] : std::to_string(number) + "th ";
}

} // namespace tx
