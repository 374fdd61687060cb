#pragma once
// Calendar arithmetic of the proleptic Gregorian calendar: weekdays, days of the year
// and ISO 8601 weeks (weeks start on Monday; week 1 holds the year's first Thursday).

#include <string>

namespace tx {

struct IsoWeek {
    int year; // the year the week belongs to, which differs near 1 January
    int week; // 1 .. 53
};

bool IsLeapYear(int year);

// Days since 1970-01-01 (negative before).
long DaysFromCivil(int year, int month, int day);

// Monday = 1 .. Sunday = 7.
int IsoWeekday(int year, int month, int day);

// 1 .. 366.
int DayOfYear(int year, int month, int day);

IsoWeek IsoWeekOf(int year, int month, int day);

// The row of a Monday-first month calendar that holds the day: 1 .. 6.
int WeekOfMonth(int year, int month, int day);

// Names in the language of the user's locale (LC_TIME): the weekday (Monday = 1) short or
// long, and the month (1 .. 12) long.
std::string WeekdayName(int isoWeekday, bool longName);
std::string MonthName(int month);

} // namespace tx
