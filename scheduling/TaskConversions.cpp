/*
 * Converts between the task model's text forms and date-time values: duration texts and seconds,
 * ISO-style date-time texts and day-based values, and locale texts for display and storage. The
 * file-local helpers do the shared work. ScanNumber peels numbers off a working copy of a text,
 * FormatLocal turns a value into strftime output, and ExtractQuoted reads a double-quoted word.
 * EncodeDateTime and DecodeDateTime are the pair every other conversion goes through, so they must
 * stay exact inverses at whole seconds.
 */
#include "scheduling/TaskConversions.h"

#include "formats/SafeFormat.h"
#include "platform/Calendar.h"

#include <cctype>
#include <cmath>
#include <ctime>

namespace tx {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Skips to the first digit, reads the run of digits and removes the text up to its end;
// the number's low 16 bits (0 when there is none).
unsigned ScanNumber(std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && !std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos;
    unsigned value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // Masking each step keeps value within 16 bits, so a long run of digits wraps instead of
        // overflowing: "70000" yields 70000 mod 65536 = 4464.
        value = (value * 10 + static_cast<unsigned>(text[pos] - '0')) & 0xFFFFu;
        ++pos;
    }
    // Erasing up to the end of the digits leaves the character after the number at the front, so
    // the caller can look at it, such as the unit letter of a duration.
    text.erase(0, pos);
    return value;
}

bool StartsWith(const std::string& text, char c) {
    return !text.empty() && text.front() == c;
}

int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Only February depends on the year; month must be 1 to 12, which IsoTextToDateTime checks
    // before calling.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::string FormatLocal(TDateTime value, const char* pattern) {
    const LocalDateTime t = DecodeDateTime(value);
    std::tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    // tm_wday and tm_yday are filled by hand because strftime reads them for patterns such as %a
    // or %j and does not compute them.
    parts.tm_wday = IsoWeekday(t.year, t.month, t.day) % 7;
    parts.tm_yday = DayOfYear(t.year, t.month, t.day) - 1;
    parts.tm_isdst = -1;
    char text[128];
    // strftime's returned length sizes the string; it is 0 when the text does not fit the 128
    // bytes, which gives an empty result.
    size_t length = std::strftime(text, sizeof text, pattern, &parts);
    return std::string(text, length);
}

// The quoted part at the start of text (doubled quotes inside read as one); "" when the
// text does not begin with a quote.
std::string ExtractQuoted(const std::string& text) {
    if (!StartsWith(text, '"'))
        return {};
    std::string result;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            result += text[i];
            continue;
        }
        // A doubled quote stands for one quote and both characters are consumed; a single quote
        // ends the word, so the text "a""b"c yields a"b.
        if (i + 1 < text.size() && text[i + 1] == '"') {
            result += '"';
            ++i;
            continue;
        }
        break;
    }
    return result;
}

} // namespace

int64_t IsoDurationToSeconds(const std::string& text) {
    if (!StartsWith(text, 'P'))
        return 0;
    std::string rest = text.substr(1);
    // Without 'T' only a day count is read: "P3D" gives 3 * 86400 = 259200, and any other letter
    // after the number, as in "P1W", gives 0.
    if (!StartsWith(rest, 'T')) {
        const int64_t days = ScanNumber(rest);
        return StartsWith(rest, 'D') ? days * 86400 : 0;
    }
    int64_t seconds = 0;
    // Each pass reads one number and then drops the letter after it; "PT1H30M" adds 3600 and then
    // 1800, for 5400. An unknown letter adds nothing.
    while (!rest.empty()) {
        const int64_t number = ScanNumber(rest);
        if (StartsWith(rest, 'H'))
            seconds += number * 3600;
        else if (StartsWith(rest, 'M'))
            seconds += number * 60;
        else if (StartsWith(rest, 'S'))
            seconds += number;
        if (!rest.empty())
            rest.erase(0, 1);
    }
    return seconds;
}

std::string SecondsToIsoDuration(int64_t seconds) {
    if (seconds <= 0)
        return {};
    // From a day on only whole days are written: 90000 seconds give "P1D" and the remaining hour
    // is dropped.
    if (seconds >= 86400)
        return "P" + std::to_string(seconds / 86400) + "D";
    std::string text = "PT";
    // Below a day, 5400 splits into hours 1, minutes 30 and seconds 0, which is written as
    // "PT1H30M".
    const int64_t parts[] = {seconds / 3600, seconds % 3600 / 60, seconds % 60};
    const char letters[] = {'H', 'M', 'S'};
    for (int i = 0; i < 3; ++i)
        if (parts[i] != 0)
            text += std::to_string(parts[i]) + letters[i];
    return text;
}

TDateTime IsoTextToDateTime(const std::string& text, bool& hasZone) {
    if (text.empty())
        return 0;
    std::string rest = text;
    int n[6];
    // Six numbers are read in order whatever separates them, so "2025-05-15T08:30:00" gives 2025,
    // 5, 15, 8, 30 and 0; missing numbers read as 0, which fails the month check.
    for (int& value : n)
        value = static_cast<int>(ScanNumber(rest));
    // Text left after the seconds, such as "Z" or "+02:00", only marks a zone. hasZone is set here
    // but never cleared, so it keeps the caller's earlier value for texts without a zone.
    if (!rest.empty())
        hasZone = true;
    const LocalDateTime moment{n[0], n[1], n[2], n[3], n[4], n[5]};
    if (moment.month < 1 || moment.month > 12 || moment.day < 1 ||
        moment.day > DaysInMonth(moment.year, moment.month) || moment.hour > 23 ||
        moment.minute > 59 || moment.second > 59)
        return 0;
    return EncodeDateTime(moment);
}

std::string DateTimeToIsoText(TDateTime value, bool withZone) {
    if (value < 1.0)
        return {};
    const LocalDateTime t = DecodeDateTime(value);
    std::string text = SafeFormat("%04d-%02d-%02dT%02d:%02d:%02d",
                                  {t.year, t.month, t.day, t.hour, t.minute, t.second});
    if (!withZone)
        return text;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The offset comes from the current moment, not from value: a tm_gmtoff of 7200 gives 120
    // minutes and "+02:00".
    const long offset = local.tm_gmtoff / 60;
    if (offset == 0)
        return text + "Z";
    const long absolute = std::labs(offset);
    return text + (offset > 0 ? "+" : "-") +
           SafeFormat("%02d:%02d", {absolute / 60, absolute % 60});
}

std::string StoredDateTimeText(TDateTime value) {
    if (value < EncodeDateTime({2000, 1, 1, 0, 0, 0}))
        return {};
    return FormatLocal(value, "%x %X");
}

std::string ShortDateText(TDateTime value) {
    return FormatLocal(value, "%x");
}

std::string ShortTimeText(TDateTime value) {
    return FormatLocal(value, "%H:%M");
}

TDateTime EncodeDateTime(const LocalDateTime& moment) {
    const long days = DaysFromCivil(moment.year, moment.month, moment.day);
    const int seconds = moment.hour * 3600 + moment.minute * 60 + moment.second;
    // DaysFromCivil's days are shifted by 25569, the same amount DecodeDateTime takes off, and the
    // time of day is added as a fraction of a day; noon adds 0.5.
    return static_cast<double>(days) + 25569.0 + seconds / kSecondsPerDay;
}

LocalDateTime DecodeDateTime(TDateTime value) {
    long days = static_cast<long>(std::floor(value));
    // Rounding to whole seconds can give 86400 for a value just below midnight; the carry turns
    // that into 00:00:00 of the next day.
    long long seconds = std::llround((value - static_cast<double>(days)) * kSecondsPerDay);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Days since 1970-01-01 to the civil date (the era algorithm of the Gregorian calendar).
    const long z = days - 25569 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    LocalDateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Years run from March, so January and February belong to the next civil year. Trace for
    // 25569.5: z 719468, era 4, yoe 369, doy 306 and mp 10 give 1970-01-01 12:00:00.
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds % 3600 / 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

TDateTime NowDateTime() {
    return EncodeDateTime(CurrentClock().Now());
}

TDateTime ReadStoredDateTime(const std::string& text) {
    std::tm parts{};
    for (const char* pattern : {"%x %X", "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S"}) {
        parts = std::tm{};
        // The patterns are tried in order, and one counts only when it consumes the whole text;
        // trailing characters make it fail, and the next pattern is tried.
        const char* end = strptime(text.c_str(), pattern, &parts);
        if (end && *end == '\0')
            return EncodeDateTime({parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                                   parts.tm_hour, parts.tm_min, parts.tm_sec});
    }
    return 0;
}

std::string DequotePath(const std::string& path) {
    if (!StartsWith(path, '"'))
        return path;
    std::string result = ExtractQuoted(path);
    // When the quoted part comes out empty although the path has more between its outer quotes,
    // every inner quote is doubled so the whole inner text is returned. For example, quote, quote,
    // x, quote gives quote, x.
    if (result.empty() && path.size() > 2 && path.back() == '"') {
        std::string quoted = "\"";
        for (char c : path.substr(1, path.size() - 2))
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        result = ExtractQuoted(quoted + "\"");
    }
    return result;
}

} // namespace tx
