#pragma once
// Conversions between the scheduler's text values and the task model: duration texts
// ("PT1H30M", "P1D") and seconds, date-time texts ("2025-05-15T08:30:00") and date-time
// values (days since 1899-12-30, local time), and the display of stored date-times.

#include "formats/FileTimes.h"
#include "platform/Clock.h"

#include <cstdint>
#include <string>

namespace tx {

// Duration text to seconds: only "P<n>D" or "PT" followed by <n>H, <n>M and <n>S parts
// count; any other text gives 0.
int64_t IsoDurationToSeconds(const std::string& text);

// Seconds to a duration text: 0 gives "", below a day "PT" with the non-zero hours,
// minutes and seconds, from a day on "P<days>D" (the rest of the day dropped).
std::string SecondsToIsoDuration(int64_t seconds);

// Date-time text to value: six numbers (year to second); 0 for an empty text or an
// invalid date. hasZone is set when a zone designator follows; its offset is not applied.
TDateTime IsoTextToDateTime(const std::string& text, bool& hasZone);

// Value to date-time text "yyyy-mm-ddThh:nn:ss"; "" below 1.0. withZone appends the
// local zone's current offset ("Z" or "+hh:nn"/"-hh:nn").
std::string DateTimeToIsoText(TDateTime value, bool withZone);

// The locale's date and time text; "" for values before 2000-01-01.
std::string StoredDateTimeText(TDateTime value);

// The locale's short date, and the time as "hh:nn".
std::string ShortDateText(TDateTime value);
std::string ShortTimeText(TDateTime value);

// Exact conversions between a local date and time and a date-time value (whole seconds).
TDateTime EncodeDateTime(const LocalDateTime& moment);
LocalDateTime DecodeDateTime(TDateTime value);

// "Now" of the current clock as a date-time value.
TDateTime NowDateTime();

// A date-time value read back as a local date-time ("yyyy-mm-dd hh:nn:ss" or the locale's
// form of StoredDateTimeText); 0 when the text is no date.
TDateTime ReadStoredDateTime(const std::string& text);

// The exec path with one pair of enclosing double quotes removed.
std::string DequotePath(const std::string& path);

} // namespace tx
