/*
 * Expands the percent placeholders of user paths on a copy of the text, reading the time from
 * CurrentClock() once per call. ExpandDestination replaces %volume% and the %evar(NAME)% tokens,
 * then hands over to ExpandDatePlaceholders. That function runs the date list, then the cyclic
 * placeholders when a counter is given, and last the time list, which also blanks some leftover
 * tokens. ExpandLogName keeps its own shorter list and queries mounted volumes only when %drive%
 * or %volume% is still present.
 */
#include "foundation/PlaceHolders.h"

#include "foundation/PlaceHolderText.h"
#include "foundation/VolumePaths.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/UserInfo.h"

namespace tx {

using Internal::FindNoCase;
using Internal::ReplaceAllNoCase;
using Internal::ZeroPadded;

namespace {

std::string WithoutDots(std::string text) {
    // Every "." is removed from the weekday and month names before they go into a path.
    std::erase(text, '.');
    return text;
}

std::string IsoDate(const LocalDateTime& now) {
    return ZeroPadded(now.year, 4) + "-" + ZeroPadded(now.month, 2) + "-" + ZeroPadded(now.day, 2);
}

std::string TimeDigits(const LocalDateTime& now) {
    return ZeroPadded(now.hour, 2) + ZeroPadded(now.minute, 2) + ZeroPadded(now.second, 2);
}

// The year the ISO week belongs to, so the days of a week that spans the turn of the
// year all name the same week.
std::string YearAndWeek(const LocalDateTime& now) {
    IsoWeek week = IsoWeekOf(now.year, now.month, now.day);
    return ZeroPadded(week.year, 4) + "-" + ZeroPadded(week.week, 2);
}

void ExpandDateList(std::string& text, const LocalDateTime& now) {
    // Each ReplaceAllNoCase scans the whole text, including values inserted by earlier steps of
    // this list.
    int weekday = IsoWeekday(now.year, now.month, now.day);
    ReplaceAllNoCase(text, "%date%", IsoDate(now));
    ReplaceAllNoCase(text, "%yaw%", YearAndWeek(now));
    ReplaceAllNoCase(text, "%dow%", WithoutDots(WeekdayName(weekday, false)));
    ReplaceAllNoCase(text, "%ldow%", WithoutDots(WeekdayName(weekday, true)));
    ReplaceAllNoCase(text, "%dnw%", std::to_string(weekday));
    ReplaceAllNoCase(text, "%day%", ZeroPadded(DayOfYear(now.year, now.month, now.day), 3));
    ReplaceAllNoCase(text, "%week%", ZeroPadded(IsoWeekOf(now.year, now.month, now.day).week, 2));
    ReplaceAllNoCase(text, "%dom%", ZeroPadded(now.day, 2));
    ReplaceAllNoCase(text, "%wom%", std::to_string(WeekOfMonth(now.year, now.month, now.day)));
    ReplaceAllNoCase(text, "%month%", ZeroPadded(now.month, 2));
    ReplaceAllNoCase(text, "%lmonth%", WithoutDots(MonthName(now.month)));
    ReplaceAllNoCase(text, "%year%", ZeroPadded(now.year, 4));
    ReplaceAllNoCase(text, "%user%", UserName());
    ReplaceAllNoCase(text, "%computer%", ComputerName());
}

// The cycle length N of a cyclic placeholder; 0 when the text is not a positive number
// (a cycle of length 0 has no position in it).
int CycleLength(std::string_view text) {
    // More than six digits is refused, so the value stays at most 999999 and cannot overflow an
    // int.
    if (text.empty() || text.size() > 6)
        return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string CyclePosition(int x, int length) {
    if (length <= 0)
        return {};
    // The width follows the cycle length: 1 digit below 10, 2 up to 99, 3 from 100 on. Example:
    // day 45 with N = 7 gives (44 mod 7) + 1 = 3, written "3"; with N = 14 it gives 3, written
    // "03".
    int width = length >= 100 ? 3 : length < 10 ? 1 : 2;
    return ZeroPadded((x - 1) % length + 1, width);
}

void ExpandCyclic(std::string& text, const LocalDateTime& now, int counter) {
    const struct {
        std::string_view start;
        int x;
    } kinds[] = {
        {"%d#", DayOfYear(now.year, now.month, now.day)},
        {"%w#", IsoWeekOf(now.year, now.month, now.day).week},
        {"%m#", now.month},
        {"%v#", counter},
    };
    for (const auto& kind : kinds) {
        size_t begin = FindNoCase(text, kind.start);
        // The end is the first "%" after the three-character start. So "%d#7%" yields the length
        // text "7", and "%d#%" yields an empty one, which means length 0 and an empty replacement.
        // A missing start or end skips this kind.
        size_t end = begin == std::string::npos ? begin : text.find('%', begin + 3);
        if (end == std::string::npos)
            continue;
        std::string placeholder = text.substr(begin, end + 1 - begin);
        int length = CycleLength(std::string_view(placeholder).substr(3, end - begin - 3));
        // Only the first placeholder of each kind is measured; all copies of that exact text are
        // replaced, while one with a different N stays.
        ReplaceAllNoCase(text, placeholder, CyclePosition(kind.x, length));
    }
}

void ExpandTimeList(std::string& text, const LocalDateTime& now) {
    ReplaceAllNoCase(text, "%time%", TimeDigits(now));
    ReplaceAllNoCase(text, "%hour%", ZeroPadded(now.hour, 2));
    ReplaceAllNoCase(text, "%minute%", ZeroPadded(now.minute, 2));
    ReplaceAllNoCase(text, "%username%", UserName());
    ReplaceAllNoCase(text, "%computername%", ComputerName());
    // These literal tokens are blanked, "%volume%" included when the text did not come through
    // ExpandDestination.
    for (std::string_view unused : {"%d#?%", "%w#?%", "%m#?%", "%v#?%", "%volume%", "%mode%"})
        ReplaceAllNoCase(text, unused, "");
}

// %evar(NAME)% tokens; other tokens between two "%" are left for the date placeholders.
void ExpandEnvironmentTokens(std::string& text) {
    size_t begin = text.find('%');
    while (begin != std::string::npos) {
        size_t end = text.find('%', begin + 1);
        if (end == std::string::npos)
            return;
        std::string_view token = std::string_view(text).substr(begin, end + 1 - begin);
        size_t open = token.find('(');
        // Without a "(" open is npos, and so is close, which makes the token be skipped.
        size_t close = token.find(')', open);
        // Example: in "a%b%evar(HOME)%" the token "%b%" is skipped, and its closing "%" then
        // begins "%evar(HOME)%".
        if (FindNoCase(token, "%evar") != 0 || close == std::string_view::npos) {
            begin = end; // the closing "%" may open the next token
            continue;
        }
        std::string value = GetEnv(token.substr(open + 1, close - open - 1));
        // An unset or empty variable keeps the token text. The search resumes after what was
        // inserted, so a value is never scanned for further tokens.
        std::string replacement = value.empty() ? std::string(token) : value;
        text.replace(begin, token.size(), replacement);
        begin = text.find('%', begin + replacement.size());
    }
}

} // namespace

std::string ExpandDatePlaceholders(std::string_view text, int counter) {
    LocalDateTime now = CurrentClock().Now();
    std::string out(text);
    ExpandDateList(out, now);
    // With a counter of 0 or below, the cyclic placeholders are not expanded.
    if (counter > 0)
        ExpandCyclic(out, now, counter);
    ExpandTimeList(out, now);
    return out;
}

std::string ExpandDestination(std::string_view text, std::string_view volumeName, int counter) {
    std::string out(text);
    ReplaceAllNoCase(out, "%volume%", volumeName);
    ExpandEnvironmentTokens(out);
    return ExpandDatePlaceholders(out, counter);
}

std::string ExpandLogName(std::string_view text, std::string_view destination,
                          const VolumeSource& volumes) {
    LocalDateTime now = CurrentClock().Now();
    std::string out(text);
    ReplaceAllNoCase(out, "%date%", IsoDate(now));
    ReplaceAllNoCase(out, "%time%", TimeDigits(now));
    ReplaceAllNoCase(out, "%yaw%", YearAndWeek(now));
    ReplaceAllNoCase(out, "%yam%", ZeroPadded(now.year, 4) + "-" + ZeroPadded(now.month, 2));
    ReplaceAllNoCase(out, "%year%", ZeroPadded(now.year, 4));
    ReplaceAllNoCase(out, "%username%", UserName());
    ReplaceAllNoCase(out, "%computername%", ComputerName());
    ReplaceAllNoCase(out, "%dest%", destination);
    // Mounted volumes are queried only when one of these two placeholders is left after the steps
    // above.
    if (FindNoCase(out, "%drive%") == std::string::npos &&
        FindNoCase(out, "%volume%") == std::string::npos)
        return out;
    std::vector<MountedVolume> mounted = volumes.Mounted();
    ReplaceAllNoCase(out, "%drive%", Internal::DrivePart(destination, mounted));
    ReplaceAllNoCase(out, "%volume%", Internal::VolumeLabelOf(destination, mounted));
    return out;
}

std::string StripPlaceholders(std::string_view path) {
    size_t percent = path.find('%');
    if (percent == std::string_view::npos)
        return std::string(path);
    size_t slash = path.rfind('/', percent);
    // Example: "/a/b%x%/c" is cut to "/a/", and a "%" with no "/" before it gives an empty string.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

} // namespace tx
