/*
 * Checks that LowerCaseUtf8 lowers letters of several alphabets in UTF-8 and leaves characters
 * without case unchanged, and that SameText matches each upper and lower pair but keeps different
 * letters apart.
 */
#include "platform/TextCase.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

TEST(TextCase, FoldsLettersOfTheCommonAlphabets) {
    struct Case {
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"ABC xyz 09", "abc xyz 09"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x80", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA0"}, // ÄÖÜÀ
        {"\xC3\x97", "\xC3\x97"},                                                 // × stays
        {"\xC5\x81\xC5\xBD\xC4\x8C", "\xC5\x82\xC5\xBE\xC4\x8D"},                 // ŁŽČ
        {"\xC5\xB8", "\xC3\xBF"},                                                 // Ÿ -> ÿ
        {"\xCE\xA9\xCE\x91", "\xCF\x89\xCE\xB1"},                                 // ΩΑ
        {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},                                 // ЖЁ
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                                         // no case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LowerCaseUtf8(c.upper), c.lower) << c.upper;
        EXPECT_TRUE(SameText(c.upper, c.lower)) << c.upper;
    }
    EXPECT_FALSE(SameText("abc", "abd"));
    // A two-byte letter does not match the plain a: folding changes only the case, never the
    // letter.
    EXPECT_FALSE(SameText("\xC3\xA4", "a"));
}

} // namespace
} // namespace tx
