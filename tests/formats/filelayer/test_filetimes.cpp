/*
 * Checks conversions between file times, Unix seconds, TDateTime day values and packed DOS
 * date-time words. The fixture switches the process time zone to one with summer time and puts the
 * old setting back afterwards. That way a conversion that forgets the local zone shift fails in
 * the local-time and DOS tests.
 */
#include "formats/FileTimes.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace tx {
namespace {

// A zone with summer time, so that a missing zone shift shows.
class FileTimesBerlin : public ::testing::Test {
protected:
    // Records whether TZ was set at all, because restoring an empty value is not the same as
    // unsetting it. tzset makes the C library reread the zone after each change.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        saved_ = old ? old : "";
        hadTz_ = old != nullptr;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

// Packs a DOS word: years since 1980 from bit 25, month from bit 21, day from bit 16, hour from
// bit 11, minute from bit 5, and halved seconds in the low bits. For example, Dos(2024, 7, 1, 14,
// 0, 0) is 44<<25 | 7<<21 | 1<<16 | 14<<11.
constexpr uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<uint32_t>(y - 1980) << 25 | static_cast<uint32_t>(mo) << 21 |
           static_cast<uint32_t>(d) << 16 | static_cast<uint32_t>(h) << 11 |
           static_cast<uint32_t>(mi) << 5 | static_cast<uint32_t>(s / 2);
}

constexpr int64_t kJuly1Noon2024Utc = 1719835200; // 2024-07-01 12:00:00 UTC

TEST(FileTimes, FileTimeAndUnix) {
    EXPECT_EQ(FileTimeToUnix(kFileTimeUnixEpoch), 0);
    for (int64_t t : {int64_t{0}, int64_t{-1}, kJuly1Noon2024Utc, int64_t{-11644473600}})
        EXPECT_EQ(FileTimeToUnix(UnixToFileTime(t)), t);
    // Conversion to Unix seconds truncates: 9999999 ticks past second 5 still give 5. The rounding
    // variant turns half a second (5000000 ticks) into 6.
    EXPECT_EQ(FileTimeToUnix(UnixToFileTime(5) + 9999999), 5);
    EXPECT_EQ(FileTimeToUnixRounded(UnixToFileTime(5) + 5000000), 6);
    EXPECT_EQ(FileTimeToUnixRounded(UnixToFileTime(5) + 4999999), 5);
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    struct timespec ts {};
    EXPECT_FALSE(FileTimeToTimespec(-1, ts));
    // One tick past second -2 gives tv_sec -2 and tv_nsec 100. So a tick is 100 ns, and a negative
    // time still gets a non-negative nanosecond part.
    ASSERT_TRUE(FileTimeToTimespec(UnixToFileTime(-2) + 1, ts));
    EXPECT_EQ(ts.tv_sec, -2);
    EXPECT_EQ(ts.tv_nsec, 100);
}

TEST_F(FileTimesBerlin, LocalValuesFollowTheZone) {
    // 14:00 summer time in Berlin is 12:00 UTC.
    TDateTime local = 45474.0 + 14.0 / 24.0;
    EXPECT_EQ(LocalDateTimeToFileTime(local), UnixToFileTime(kJuly1Noon2024Utc));
    EXPECT_NEAR(FileTimeToLocalDateTime(UnixToFileTime(kJuly1Noon2024Utc)), local, 1e-9);
    // Winter: 13:00 local is 12:00 UTC.
    int64_t jan = kJuly1Noon2024Utc - 182 * 86400;
    EXPECT_NEAR(FileTimeToLocalDateTime(UnixToFileTime(jan)), 45292.0 + 13.0 / 24.0, 1e-9);
}

TEST_F(FileTimesBerlin, DosDateTime) {
    EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 7, 1, 14, 0, 0)), kJuly1Noon2024Utc);
    EXPECT_EQ(UnixToDosDateTime(kJuly1Noon2024Utc), Dos(2024, 7, 1, 14, 0, 0));
    // Seconds are stored in two-second steps, so the extra second disappears.
    EXPECT_EQ(UnixToDosDateTime(kJuly1Noon2024Utc + 1), Dos(2024, 7, 1, 14, 0, 0));
    EXPECT_EQ(UnixToDosDateTime(0), kInvalidDosTime); // 1970 lies before DOS dates
    // The rejected inputs are month 13, February 29 in a non-leap year, day 0, hour 24 and an
    // all-ones word. Each gives -1 as Unix seconds and one fixed TDateTime value.
    for (uint32_t bad : {Dos(2024, 13, 1, 0, 0, 0), Dos(2023, 2, 29, 0, 0, 0),
                         Dos(2024, 1, 0, 0, 0, 0), Dos(2024, 1, 1, 24, 0, 0), 0xFFFFFFFFu}) {
        EXPECT_EQ(DosDateTimeToUnix(bad), -1) << std::hex << bad;
        EXPECT_EQ(DosDateTimeToDateTime(bad), 29221.0) << std::hex << bad;
    }
    EXPECT_NEAR(DosDateTimeToDateTime(Dos(2024, 7, 1, 14, 0, 0)), 45474.0 + 14.0 / 24.0, 1e-9);
}

} // namespace
} // namespace tx
