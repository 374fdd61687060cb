/*
 * Checks SafeFormat's printf-style conversions, including indexed arguments, and that any mismatch
 * between format and arguments returns "Format error: " followed by the format.
 */
#include "formats/SafeFormat.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

TEST(SafeFormat, Conversions) {
    EXPECT_EQ(SafeFormat("Error writing to \"%s\"", {"a b.ini"}), "Error writing to \"a b.ini\"");
    EXPECT_EQ(SafeFormat("%d files, %s", {42, "done"}), "42 files, done");
    EXPECT_EQ(SafeFormat("%.8x|%X|%5d|%-3d|%03d", {0x4020, 255, 7, 7, 7}),
              "00004020|FF|    7|7  |007");
    // 2.25 is exact in binary, so "2.2" shows the tie is not rounded up; %n adds thousands
    // separators and two decimals.
    EXPECT_EQ(SafeFormat("%.1f %n", {2.25, 1234567.0}), "2.2 1,234,567.00");
    EXPECT_EQ(SafeFormat("100%% %1:s %0:s", {"a", "b"}), "100% b a");
}

TEST(SafeFormat, MismatchGivesFormatError) {
    EXPECT_EQ(SafeFormat("%s and %s", {"one"}), "Format error: %s and %s");
    EXPECT_EQ(SafeFormat("%d", {"text"}), "Format error: %d");
    EXPECT_EQ(SafeFormat("50%", {}), "Format error: 50%");
    EXPECT_EQ(SafeFormat("%q", {1}), "Format error: %q");
}

} // namespace
} // namespace tx
