#pragma once
// Conversions between the time forms that files and settings use:
// - file time: 100-ns units since 1601-01-01 UTC (a signed 64-bit count);
// - Unix time: seconds since 1970-01-01 UTC;
// - date-time value: days since 1899-12-30 in local time, the time of day as fraction;
// - DOS date/time: packed local time of zip and FAT (date high word, time low word).

#include <cstdint>
#include <ctime>

namespace tx {

using TFileTime = int64_t;
using TDateTime = double;

constexpr TFileTime kFileTimeUnixEpoch = 116444736000000000LL;
constexpr TFileTime kFileTimePerSecond = 10000000LL;
constexpr TFileTime kFileTimePerDay = 86400LL * kFileTimePerSecond;
constexpr double kUnixDateDelta = 25569.0; // date-time value of 1970-01-01
constexpr uint32_t kInvalidDosTime = 0xFFFFFFFF;

// A file time that names a date (a negative count lies before 1601 and names none).
constexpr bool IsValidFileTime(TFileTime t) {
    return t >= 0;
}

constexpr int64_t FileTimeToUnix(TFileTime t) {
    return (t - kFileTimeUnixEpoch) / kFileTimePerSecond -
           ((t - kFileTimeUnixEpoch) % kFileTimePerSecond < 0 ? 1 : 0);
}
constexpr TFileTime UnixToFileTime(int64_t unixTime) {
    return unixTime * kFileTimePerSecond + kFileTimeUnixEpoch;
}
// Seconds since 1970 of a file time, rounded to the nearest second.
int64_t FileTimeToUnixRounded(TFileTime t);

TFileTime TimespecToFileTime(const struct timespec& ts);
// False when the file time names no date.
bool FileTimeToTimespec(TFileTime t, struct timespec& ts);

// The current time as a file time.
TFileTime NowFileTime();

// Plain arithmetic, rounded((value - 25569) * 86400), without a zone shift.
int64_t DateTimeToUnix(TDateTime value);

// Local date-time value <-> file time (UTC), through the system's zone rules.
TFileTime LocalDateTimeToFileTime(TDateTime value);
TDateTime FileTimeToLocalDateTime(TFileTime t);

// DOS date/time (local) -> Unix time (UTC); -1 when the value is no valid date.
int64_t DosDateTimeToUnix(uint32_t dos);
// Unix time -> DOS date/time in local time; kInvalidDosTime outside 1980..2107.
uint32_t UnixToDosDateTime(int64_t unixTime);
// DOS date/time -> local date-time value; 1980-01-01 when it is no valid date.
TDateTime DosDateTimeToDateTime(uint32_t dos);

} // namespace tx
