/*
 * Checks PasswordScore, PasswordQuality and QualityFromScore against hand-worked values. Each
 * Rated row pairs a password with its raw score and its 0 to 99 quality, and why names the part of
 * the rating it exercises. The loop checks both functions per row under that trace.
 */
#include "formats/PasswordQuality.h"

#include <gtest/gtest.h>

#include <string>

namespace tx {
namespace {

// score is the raw PasswordScore, which can be negative, as for aaa. quality is PasswordQuality.
struct Rated {
    const char* password;
    int score;
    int quality;
    const char* why;
};

// Scores worked out by hand from the rating rule, each input chosen to exercise one part.
const Rated kRated[] = {
    {"", 0, 0, "empty"},
    {"   ", 0, 0, "blanks only"},
    {"a b c", 2, 1, "blanks removed before rating"},
    {"abc", 2, 1, "letters only, two consecutive lower, one letter sequence"},
    {"CBA", 2, 1, "a sequence found backwards and regardless of case"},
    {"aaa", -9, 0, "repeat increment with no unique character left"},
    {"a1a1", 24, 21, "repeat increment shrinking by the unique count"},
    {"13579", 7, 6, "digits only: no middle bonus"},
    {"!@#", 29, 25, "symbol sequence, symbol in the middle"},
    {"_\xC3\xA9", 20, 18, "underscore and a letter outside A-Z are symbols"},
    {"_a", 16, 14, "one symbol and one lower-case letter"},
    {"aB3$", 48, 38, "all four classes, one digit in the middle"},
    {"aB3$xY7%", 92, 60, "length 8 and all classes: five requirements"},
};

TEST(PasswordQuality, HandWorkedScores) {
    for (const Rated& r : kRated) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(PasswordScore(r.password), r.score);
        EXPECT_EQ(PasswordQuality(r.password), r.quality);
    }
}

// Worked: 100 gives 63 and 200 gives 86, each step adding less. Negative scores clamp to 0, and
// 500 and 9000 both reach the cap of 99.
TEST(PasswordQuality, ScoreToPercent) {
    const std::pair<int, int> table[] = {{-40, 0},  {0, 0},    {10, 9},   {50, 39},  {100, 63},
                                         {200, 86}, {300, 95}, {500, 99}, {9000, 99}};
    for (auto [score, quality] : table) {
        EXPECT_EQ(QualityFromScore(score), quality) << "score " << score;
    }
}

// All 94 printable ASCII characters from ! to ~ together score above 500 and still rate 99.
TEST(PasswordQuality, NothingRatesAbove99) {
    std::string strong;
    for (char c = '!'; c <= '~'; ++c) {
        strong += c;
    }
    EXPECT_GT(PasswordScore(strong), 500);
    EXPECT_EQ(PasswordQuality(strong), 99);
}

} // namespace
} // namespace tx
