#pragma once
// The backup interval as the window shows it, and the texts of the "Next backup" box.

#include <string>

namespace tx {

enum TIntervalUnit { iuSeconds, iuMinutes, iuHours };

struct TIntervalControls {
    bool Periodic = true;
    TIntervalUnit Unit = iuMinutes;
    int Value = 10;
};

// The controls for a stored interval in seconds: below 1 periodic backups are off (10
// minutes preset); from 7200 s whole hours, from 300 s whole minutes; the unit is the
// largest that divides the value.
TIntervalControls IntervalControlsOf(int seconds);
// Seconds for the controls; -1 when periodic backups are off.
int IntervalSeconds(const TIntervalControls& controls);

struct TUnitRange {
    int Min, Max, Step, Default;
};
TUnitRange UnitRange(TIntervalUnit unit);

// "on demand" (-1), "45 s", "5 m 30 s", "12 m", "1 h1 m".
std::string TimeLeftText(int seconds);
// "No files", "1 file", "%u files".
std::string PendingText(int count);
// "1st ", "2nd ", "3rd ", "4th ".
std::string OrdinalText(int position);

} // namespace tx
