/*
 * Tests the expansion of date, time, counter, volume, environment and user placeholders against a
 * fixed clock. The fixture installs its FixedClock as the current clock for each test and removes
 * it afterwards, and Today sets the moment that every expansion then reads. ExpandDatePlaceholders
 * takes a counter for the cyclic forms, ExpandDestination also takes a volume label, and
 * StripPlaceholders cuts a path back to its fixed part.
 */
#include "foundation/PlaceHolders.h"
#include "platform/Clock.h"
#include "platform/UserInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tx {
namespace {

class DatePlaceholders : public ::testing::Test {
protected:
    // Installing the clock before each test and clearing it afterwards keeps every expansion off
    // the real time.
    void SetUp() override { SetCurrentClock(&clock_); }
    void TearDown() override { SetCurrentClock(nullptr); }
    // The default time of 08:05:09 gives the time placeholders a value when a test sets only the
    // date.
    void Today(int year, int month, int day, int hour = 8, int minute = 5, int second = 9) {
        clock_.Set({year, month, day, hour, minute, second});
    }

    // Starts with an empty moment; each test sets its day through Today.
    FixedClock clock_{{}};
};

struct Case {
    const char* text;
    int counter;
    const char* expected;
};

// The text and counter are streamed with a failure, so the failing case can be told apart.
void ExpectExpansions(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(ExpandDatePlaceholders(c.text, c.counter), c.expected)
            << c.text << " with counter " << c.counter;
}

TEST_F(DatePlaceholders, DateListOnASaturdayInTheLastWeekOfThePreviousYear) {
    Today(2021, 1, 2); // 2020 began on a Wednesday of a leap year: it has an ISO week 53
    // 2 January 2021 is day 002 and a Saturday, so %dnw% is 6 with Monday as 1, and %yaw% names
    // the week's year while %Year% gives 2021. Placeholder names ignore case.
    ExpectExpansions({
        {"%yaw%", 0, "2020-53"},
        {"%DATE%|%Year%|%month%|%dom%", 0, "2021-01-02|2021|01|02"},
        {"%day%|%week%|%dnw%|%wom%", 0, "002|53|6|1"},
        {"%dow%, %ldow% %lmonth%", 0, "Sat, Saturday January"},
        {"%date%/%date%", 0, "2021-01-02/2021-01-02"},
    });
}

TEST_F(DatePlaceholders, YearAndWeekBelongTogether) {
    // A week that spans the turn of the year names one year, whichever day it is.
    const struct {
        int year, month, day;
        const char* expected;
    } days[] = {
        {2016, 1, 3, "2015-53"},   {2021, 1, 4, "2021-01"}, {2020, 12, 31, "2020-53"},
        {2024, 12, 30, "2025-01"}, {2025, 1, 5, "2025-01"}, {2026, 7, 15, "2026-29"},
    };
    for (const auto& d : days) {
        Today(d.year, d.month, d.day);
        // %yaw% must give the year the ISO week belongs to, not the calendar year: 30 December
        // 2024 gives 2025-01.
        EXPECT_EQ(ExpandDatePlaceholders("%yaw%", 0), d.expected) << d.year << "-" << d.month;
    }
}

TEST_F(DatePlaceholders, CyclicPlaceholders) {
    Today(2021, 1, 10); // day 10 of the year, ISO week 1, month 1
    // A cyclic placeholder gives its value modulo the length, padded to the digit count of the
    // length, and a remainder of zero shows as the length. Day 10 with #7 gives 3 and with #100
    // gives 010; counter 13 with #12 gives 01; counter 99 with #99 gives 99. A bad or nonpositive
    // length removes the token.
    ExpectExpansions({
        {"%d#7%", 1, "3"},
        {"%v#12%", 13, "01"},
        {"%v#3%", 0, "%v#3%"}, // without a counter no cyclic placeholder is touched
        {"%d#7%", 0, "%d#7%"},
        {"%d#x%", 1, ""},
        {"%d#0%", 1, ""}, // a cycle of no length has no position
        {"%d#-3%", 1, ""},
        {"%d#100%|%w#2%|%m#12%", 5, "010|1|01"},
        {"%v#99%", 99, "99"},
        {"a%d#7%b%D#7%c", 1, "a3b3c"},
        {"%v#5%-%v#2%", 7, "2-%v#2%"}, // only the first length of a kind counts
        {"%d#7", 1, "%d#7"},
    });
}

TEST_F(DatePlaceholders, TimeListAndRemovedEntries) {
    Today(2021, 1, 10, 23, 4, 59);
    // %time% is HHMMSS. %mode%, %volume% and the cyclic forms with ? are removed, and a lone %
    // followed by a space stays as text.
    ExpectExpansions({
        {"%time%|%hour%|%minute%", 0, "230459|23|04"},
        {"a%mode%b%volume%c%d#?%%w#?%%m#?%%v#?%d", 3, "abcd"},
        {"50% done", 0, "50% done"},
    });
}

TEST_F(DatePlaceholders, DestinationVolumeAndEnvironment) {
    Today(2021, 1, 10);
    // Set, empty and unset variables cover three cases: only a set, nonempty variable replaces its
    // token, while the others stay as written, as does %evar% without a name.
    setenv("TX_PLACEHOLDER_DIR", "/srv/backup", 1);
    setenv("TX_PLACEHOLDER_EMPTY", "", 1);
    unsetenv("TX_PLACEHOLDER_UNSET");
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%evar(TX_PLACEHOLDER_DIR)%/%date%", "/srv/backup/2021-01-10"},
        {"%EVAR(TX_PLACEHOLDER_DIR)%%evar(TX_PLACEHOLDER_DIR)%", "/srv/backup/srv/backup"},
        {"/m/%evar(TX_PLACEHOLDER_EMPTY)%/x", "/m/%evar(TX_PLACEHOLDER_EMPTY)%/x"},
        {"/m/%evar(TX_PLACEHOLDER_UNSET)%", "/m/%evar(TX_PLACEHOLDER_UNSET)%"},
        {"/m/%evar%", "/m/%evar%"},
        // A lone "%" before the token must not hide it.
        {"/m/100% %evar(TX_PLACEHOLDER_DIR)%", "/m/100% /srv/backup"},
        {"/m/%volume%/%v#4%", "/m/STICK/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandDestination(c.text, "STICK", 5), c.expected) << c.text;
}

TEST_F(DatePlaceholders, UserAndComputerInAPathOptionAndInADestination) {
    ASSERT_FALSE(UserName().empty());
    ASSERT_FALSE(ComputerName().empty());
    // Option values name the settings of whoever runs the program: the names are dropped.
    EXPECT_EQ(ExpandPathPlaceholders("/b/%user%/x%computer%"), "/b//x");
    // A destination, unlike a path option, fills in both names, in either spelling.
    EXPECT_EQ(ExpandDestination("/b/%user%/x%computer%", "", 0),
              "/b/" + UserName() + "/x" + ComputerName());
    EXPECT_EQ(ExpandDestination("/b/%USERNAME%-%computername%", "", 0),
              "/b/" + UserName() + "-" + ComputerName());
}

TEST(StripPlaceholders, CutsBeforeTheFirstComponentWithAPercentSign) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/media/ann/Backup/%date%/Mail", "/media/ann/Backup/"},
        {"/media/ann/Backup/Mail", "/media/ann/Backup/Mail"},
        {"/backup/day%dom%/x/%date%", "/backup/"},
        {":Stick:/Mail/%yaw%", ":Stick:/Mail/"},
        {"%perspath%/Backup", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripPlaceholders(c.path), c.expected) << c.path;
}

} // namespace
} // namespace tx
