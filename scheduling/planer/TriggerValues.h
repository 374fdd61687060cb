#pragma once
// Values of the task editor's trigger pages: delays in a unit the user reads easily,
// weekday sets counted from Monday, the start time to the minute, trigger ordinals.

#include <string>

namespace tx {

enum TTimeUnit { tuHours, tuMinutes, tuSeconds };

struct TUnitValue {
    TTimeUnit Unit = tuMinutes;
    int Value = 0;
    int Maximum = 719;
};

// A delay in seconds as shown: whole hours (or 12 hours and more) in hours, values below
// 30 minutes that are no whole minutes in seconds, the rest in minutes.
TUnitValue DelayInUnit(int seconds);
// The value a unit starts with when the user chooses it, with its maximum and step.
TUnitValue UnitDefault(TTimeUnit unit);
int UnitStep(TTimeUnit unit);
int UnitSeconds(TTimeUnit unit);

// Advanced options: a minute value in hours when it is whole hours, else in minutes.
TUnitValue MinutesInUnit(int minutes);

enum TLimitUnit { luDays, luHours, luMinutes };
struct TLimitValue {
    TLimitUnit Unit = luHours;
    int Value = 0;
};
// The run-time limit: days when whole days or a week and more, minutes when below a day
// and no whole hours, else hours.
TLimitValue LimitInUnit(int minutes);
int LimitMinutes(const TLimitValue& value);

// Weekday sets: the editor's lists count from Monday (bit 0) to Sunday (bit 6), the
// scheduler's from Sunday (bit 0) to Saturday (bit 6).
int MondayFirstToSundayFirst(int days);
int SundayFirstToMondayFirst(int days);

// Seconds of the day rounded to the nearest whole minute (may reach 86400).
int RoundToMinute(int secondsOfDay);

// "1st ", "2nd ", "3rd ", "4th ", ... of the trigger number.
std::string TriggerOrdinal(int number);

} // namespace tx
