/*
 * Derives every calendar value from one day count since 1970-01-01, produced by DaysFromCivil;
 * weekday, day of year and ISO week all follow from it. Names come from strftime under the current
 * locale.
 */
#include "platform/Calendar.h"

#include <ctime>

namespace tx {

namespace {

// Weeks in an ISO year: 53 when 1 January is a Thursday, or a Wednesday in a leap year.
int IsoWeeksInYear(int year) {
    int jan1 = IsoWeekday(year, 1, 1);
    // Example: 1 January 2020 was a Wednesday (3) and 2020 is a leap year, so it has 53 weeks.
    return jan1 == 4 || (jan1 == 3 && IsLeapYear(year)) ? 53 : 52;
}

std::string FormatTime(const char* pattern, const std::tm& parts) {
    char buffer[128];
    size_t length = std::strftime(buffer, sizeof buffer, pattern, &parts);
    return std::string(buffer, length);
}

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

long DaysFromCivil(int year, int month, int day) {
    // Counts from 1 March so that the leap day ends the counted year.
    long y = month <= 2 ? year - 1 : year;
    // Floors the division for negative years, so era -1 covers years -400 to -1.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yearOfEra = y - era * 400;
    // Numbers the months March to February as 0 to 11; (153*m+2)/5 gives the days before that
    // month: 1 March gives 0 and 1 April gives 31.
    long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Trace for 1970-01-01: y=1969, era=4, yearOfEra=369, dayOfYear=306, dayOfEra=135080;
    // 4*146097+135080 = 719468, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

int IsoWeekday(int year, int month, int day) {
    long days = DaysFromCivil(year, month, day); // 1970-01-01 was a Thursday
    // Adding 7 turns negative remainders positive; adding 3 makes day 0 a Thursday when Monday is
    // 0, so day 0 returns 4.
    long weekday = ((days % 7) + 7 + 3) % 7;     // Monday = 0
    return static_cast<int>(weekday) + 1;
}

int DayOfYear(int year, int month, int day) {
    return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(year, 1, 1)) + 1;
}

IsoWeek IsoWeekOf(int year, int month, int day) {
    // Example: 1 January 2021 is day 1 and a Friday (5), so (1-5+10)/7 = 0; it falls in week 53 of
    // 2020.
    int week = (DayOfYear(year, month, day) - IsoWeekday(year, month, day) + 10) / 7;
    if (week < 1)
        return {year - 1, IsoWeeksInYear(year - 1)};
    if (week > IsoWeeksInYear(year))
        return {year + 1, 1};
    return {year, week};
}

int WeekOfMonth(int year, int month, int day) {
    int firstWeekday = IsoWeekday(year, month, 1);
    // A month starting on Sunday (7) puts day 1 in row (1+5)/7+1 = 1 and day 2 in row 2.
    return (day + firstWeekday - 2) / 7 + 1;
}

std::string WeekdayName(int isoWeekday, bool longName) {
    std::tm parts{};
    // ISO 7 (Sunday) becomes 0, as struct tm counts from Sunday; %a and %A read only tm_wday.
    parts.tm_wday = isoWeekday % 7; // Sunday = 0
    return FormatTime(longName ? "%A" : "%a", parts);
}

std::string MonthName(int month) {
    std::tm parts{};
    parts.tm_mon = month - 1;
    return FormatTime("%B", parts);
}

} // namespace tx
