/*
 * Converts between stored seconds and the interval controls, rounding large values to whole hours
 * or minutes, and formats the countdown, pending-count and ordinal texts.
 */
#include "watchdog/IntervalText.h"

#include "formats/SafeFormat.h"
#include "platform/Translation.h"

namespace tx {

TIntervalControls IntervalControlsOf(int seconds) {
    if (seconds < 1)
        return {.Periodic = false, .Unit = iuMinutes, .Value = 10};
    // Examples: 7265 s becomes 7200 s, or 2 hours; 450 s becomes 420 s, or 7 minutes; 299 s stays
    // 299 seconds.
    if (seconds >= 7200)
        seconds -= seconds % 3600;
    else if (seconds >= 300)
        seconds -= seconds % 60;
    if (seconds % 3600 == 0)
        return {.Unit = iuHours, .Value = seconds / 3600};
    if (seconds % 60 == 0)
        return {.Unit = iuMinutes, .Value = seconds / 60};
    return {.Unit = iuSeconds, .Value = seconds};
}

int IntervalSeconds(const TIntervalControls& controls) {
    if (!controls.Periodic)
        return -1;
    static constexpr int kFactor[] = {1, 60, 3600};
    // The table is indexed by the enum's order: seconds, minutes, hours.
    return controls.Value * kFactor[controls.Unit];
}

TUnitRange UnitRange(TIntervalUnit unit) {
    switch (unit) {
    case iuSeconds:
        return {5, 295, 5, 30};
    case iuHours:
        return {1, 12, 1, 1};
    case iuMinutes:
        break;
    }
    return {1, 360, 1, 10};
}

// Examples: 330 gives "5 m 30 s", 720 gives "12 m", and 3720 gives "1 h2 m".
std::string TimeLeftText(int seconds) {
    if (seconds < 0)
        return _("on demand");
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 600)
        return std::to_string(seconds / 60) + " m " + std::to_string(seconds % 60) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " m";
    return std::to_string(seconds / 3600) + " h" + std::to_string(seconds % 3600 / 60) + " m";
}

std::string PendingText(int count) {
    if (count <= 0)
        return _("No files");
    if (count == 1)
        return _("1 file");
    return SafeFormat(_("%u files"), {count});
}

std::string OrdinalText(int position) {
    switch (position) {
    case 1:
        return _("1st ");
    case 2:
        return _("2nd ");
    case 3:
        return _("3rd ");
    // Every position other than 1, 2 and 3 gets the number followed by "th ".
    default:
        return std::to_string(position) + _("th ");
    }
}

} // namespace tx
