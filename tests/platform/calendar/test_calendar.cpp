#include "platform/Calendar.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

struct Day {
    int year, month, day;
    int weekday, dayOfYear, isoYear, isoWeek, weekOfMonth;
};

// Chosen around the turns of years whose first or last days belong to the neighbour's
// ISO week, leap days, and months that start on a Sunday (six calendar rows).
const Day kDays[] = {
    {2021, 1, 2, 6, 2, 2020, 53, 1},     // 2020 began on a Wednesday and was a leap year
    {2021, 1, 4, 1, 4, 2021, 1, 2},      // the first Monday opens week 1
    {2016, 1, 3, 7, 3, 2015, 53, 1},     // 2015 began on a Thursday
    {2023, 1, 1, 7, 1, 2022, 52, 1},     // a Sunday in the previous year's last week
    {2024, 12, 30, 1, 365, 2025, 1, 6},  // a Monday of December in the next year's week 1
    {2020, 12, 31, 4, 366, 2020, 53, 5}, // the leap year's last day
    {2026, 1, 1, 4, 1, 2026, 1, 1},      // a Thursday always lies in week 1
    {2000, 2, 29, 2, 60, 2000, 9, 5},    // a century leap day
    {2024, 9, 30, 1, 274, 2024, 40, 6},  // September 2024 starts on a Sunday
    {1899, 12, 30, 6, 364, 1899, 52, 5}, // the day-count epoch
};

TEST(Calendar, WeekdaysDaysOfYearAndIsoWeeks) {
    for (const Day& d : kDays) {
        SCOPED_TRACE(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                     std::to_string(d.day));
        EXPECT_EQ(IsoWeekday(d.year, d.month, d.day), d.weekday);
        EXPECT_EQ(DayOfYear(d.year, d.month, d.day), d.dayOfYear);
        IsoWeek week = IsoWeekOf(d.year, d.month, d.day);
        EXPECT_EQ(week.year, d.isoYear);
        EXPECT_EQ(week.week, d.isoWeek);
        EXPECT_EQ(WeekOfMonth(d.year, d.month, d.day), d.weekOfMonth);
    }
}

TEST(Calendar, DayCountsAcrossEras) {
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(1899, 12, 30), -25569); // the day-count epoch
    EXPECT_EQ(DaysFromCivil(2000, 3, 1) - DaysFromCivil(2000, 2, 28), 2);
    EXPECT_EQ(DaysFromCivil(1900, 3, 1) - DaysFromCivil(1900, 2, 28), 1);
}

TEST(Calendar, NamesInTheCLocale) {
    EXPECT_EQ(WeekdayName(1, false), "Mon");
    EXPECT_EQ(WeekdayName(7, true), "Sunday");
    EXPECT_EQ(MonthName(12), "December");
}

} // namespace
} // namespace tx
