/*
 * Converts between file times, Unix seconds, timespec values, day-count date-time values and
 * packed DOS date/time words. Local forms become instants through mktime with the system zone
 * rules. Instants become local wall-clock values through localtime_r followed by timegm.
 * Sub-second parts are split off by floor division, so they are never negative.
 */
#include "formats/FileTimes.h"

#include <cmath>

namespace tx {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Local broken-down time -> Unix time, the zone rules deciding summer time.
int64_t LocalTmToUnix(struct tm tm) {
    // The tm is taken by value, so mktime's normalising of fields never reaches the caller's copy;
    // mktime gives -1 when it cannot represent the time.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(::mktime(&tm));
}

} // namespace

int64_t FileTimeToUnixRounded(TFileTime t) {
    // Adding half a second before the flooring conversion rounds to the nearest second: 1.5 s past
    // 1970 (15,000,000 units) becomes 2.0 s and gives 2.
    return FileTimeToUnix(t + kFileTimePerSecond / 2);
}

TFileTime TimespecToFileTime(const struct timespec& ts) {
    // Nanoseconds are truncated to 100-ns units, so 999 ns adds 9.
    return UnixToFileTime(ts.tv_sec) + ts.tv_nsec / 100;
}

bool FileTimeToTimespec(TFileTime t, struct timespec& ts) {
    if (!IsValidFileTime(t))
        return false;
    int64_t rel = t - kFileTimeUnixEpoch;
    int64_t sec = rel / kFileTimePerSecond;
    int64_t rest = rel % kFileTimePerSecond;
    // Floor division: rel = -5 gives sec 0 and rest -5, corrected to sec -1 and rest 9,999,995, so
    // tv_nsec stays non-negative.
    if (rest < 0) {
        rest += kFileTimePerSecond;
        --sec;
    }
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rest * 100);
    return true;
}

TFileTime NowFileTime() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return TimespecToFileTime(ts);
}

int64_t DateTimeToUnix(TDateTime value) {
    return std::llround((value - kUnixDateDelta) * kSecondsPerDay);
}

TFileTime LocalDateTimeToFileTime(TDateTime value) {
    // The value counts local wall-clock time: split it as if it were UTC, then let
    // the zone rules find the instant.
    double ms = std::round((value - kUnixDateDelta) * kSecondsPerDay * 1000.0);
    auto wallMs = static_cast<int64_t>(ms);
    // Floor split of milliseconds: -1500 ms gives wallSec -2 and fracMs 500.
    int64_t wallSec = wallMs / 1000 - (wallMs % 1000 < 0 ? 1 : 0);
    int64_t fracMs = wallMs - wallSec * 1000;
    auto wall = static_cast<time_t>(wallSec);
    struct tm tm {};
    ::gmtime_r(&wall, &tm);
    // gmtime_r only split the wall-clock seconds into fields; mktime then reads those fields as
    // local time, and fracMs * 10000 turns milliseconds into 100-ns units.
    return UnixToFileTime(LocalTmToUnix(tm)) + fracMs * 10000;
}

TDateTime FileTimeToLocalDateTime(TFileTime t) {
    auto sec = static_cast<time_t>(FileTimeToUnix(t));
    TFileTime frac = t - UnixToFileTime(sec);
    struct tm tm {};
    ::localtime_r(&sec, &tm);
    // timegm reads the local fields back as UTC, so wall is the local wall-clock time in seconds
    // since 1970; frac is the sub-second rest, which is never negative because FileTimeToUnix
    // floors.
    int64_t wall = static_cast<int64_t>(::timegm(&tm));
    return kUnixDateDelta +
           (static_cast<double>(wall) + static_cast<double>(frac) / kFileTimePerSecond) /
               kSecondsPerDay;
}

int64_t DosDateTimeToUnix(uint32_t dos) {
    struct tm tm {};
    // Bits 25-31 hold years since 1980 (tm_year counts from 1900), 21-24 the month 1-12, 16-20 the
    // day, 11-15 the hour, 5-10 the minute and 0-4 the seconds halved.
    tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(dos & 0x1F) * 2;
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59)
        return -1;
    struct tm check = tm;
    int64_t t = LocalTmToUnix(tm);
    // mktime normalises 31 February into March: such a date is no valid DOS date.
    time_t back = static_cast<time_t>(t);
    struct tm round {};
    ::localtime_r(&back, &round);
    if (round.tm_mday != check.tm_mday || round.tm_mon != check.tm_mon)
        return -1;
    return t;
}

uint32_t UnixToDosDateTime(int64_t unixTime) {
    auto t = static_cast<time_t>(unixTime);
    struct tm tm {};
    // Seven year bits cover tm_year 80 to 207; odd seconds are lost by the halving.
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 207)
        return kInvalidDosTime;
    return static_cast<uint32_t>(tm.tm_year - 80) << 25 |
           static_cast<uint32_t>(tm.tm_mon + 1) << 21 | static_cast<uint32_t>(tm.tm_mday) << 16 |
           static_cast<uint32_t>(tm.tm_hour) << 11 | static_cast<uint32_t>(tm.tm_min) << 5 |
           static_cast<uint32_t>(tm.tm_sec / 2);
}

TDateTime DosDateTimeToDateTime(uint32_t dos) {
    int64_t t = DosDateTimeToUnix(dos);
    if (t < 0)
        return 29221.0; // 1980-01-01
    return FileTimeToLocalDateTime(UnixToFileTime(t));
}

} // namespace tx
