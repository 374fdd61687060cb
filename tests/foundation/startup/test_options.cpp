/*
 * Tests the command-line helpers: telling an option from a plain argument, matching a switch by a
 * leading part of its keyword, reading the value after a colon, and reading an integer with a
 * fallback.
 */
#include "foundation/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

TEST(CommandLineOptions, OptionOrPlainArgument) {
    struct Case {
        const char* argument;
        const char* option; // nullptr: a plain argument
    };
    // A leading dash always marks an option, even with a slash inside (-x/y). A leading slash
    // marks one unless the text reads as a path like /home/ann/backup.zip; a slash after the colon
    // in /ini:... does not count. A lone slash is an empty option.
    const Case cases[] = {
        {"/force", "force"},
        {"-force", "force"},
        {"/ini:/home/ann/my.ini", "ini:/home/ann/my.ini"},
        {"-ini:/home/ann/my.ini", "ini:/home/ann/my.ini"},
        {"/home/ann/backup.zip", nullptr},
        {"-x/y", "x/y"},
        {"default-release", nullptr},
        {"", nullptr},
        {"/", ""},
    };
    for (const auto& c : cases) {
        auto option = OptionText(c.argument);
        ASSERT_EQ(option.has_value(), c.option != nullptr) << c.argument;
        if (option) {
            EXPECT_EQ(*option, c.option) << c.argument;
        }
    }
}

TEST(CommandLineOptions, SwitchesMatchByLeadingPart) {
    struct Case {
        const char* option;
        const char* keyword;
        bool match;
    };
    // The option must be a non-empty leading part of the keyword, compared without case: p and por
    // match portable, pa and portables do not, and an option carrying a colon never matches as a
    // switch.
    const Case cases[] = {
        {"por", "portable", true},        {"PORTABLE", "portable", true}, {"p", "portable", true},
        {"portables", "portable", false}, {"pa", "portable", false},      {"", "portable", false},
        {"por:x", "portable", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchSwitch(c.option, c.keyword), c.match) << c.option << " " << c.keyword;
}

TEST(CommandLineOptions, ValuesFollowTheFirstColon) {
    struct Case {
        const char* option;
        const char* keyword;
        const char* value; // nullptr: no match
    };
    // The keyword may be shortened as for switches (l for lang, i for ini). Everything after the
    // first colon, further colons included, is the value, and an empty value still matches.
    // Without a colon there is no match.
    const Case cases[] = {
        {"lang:deu", "lang", "deu"}, {"l:de", "lang", "de"}, {"i:/d/cfg/", "ini", "/d/cfg/"},
        {"ini:a:b", "ini", "a:b"},   {"INI:", "ini", ""},    {"ini", "ini", nullptr},
        {"inix:a", "ini", nullptr},  {":a", "ini", nullptr},
    };
    for (const auto& c : cases) {
        // Preset so the check can see that MatchValue leaves the value untouched when nothing
        // matches.
        std::string value = "unchanged";
        bool match = MatchValue(c.option, c.keyword, value);
        EXPECT_EQ(match, c.value != nullptr) << c.option;
        EXPECT_EQ(value, c.value ? c.value : "unchanged") << c.option;
    }
}

TEST(CommandLineOptions, IntegerValues) {
    EXPECT_EQ(OptionInteger("30", 5), 30);
    // A number followed by a space and text still counts, but 30s, like text that is not a number
    // or an empty value, gives the default 5.
    EXPECT_EQ(OptionInteger("30 seconds", 5), 30);
    EXPECT_EQ(OptionInteger("-2", 5), -2);
    EXPECT_EQ(OptionInteger("thirty", 5), 5);
    EXPECT_EQ(OptionInteger("", 5), 5);
    EXPECT_EQ(OptionInteger("30s", 5), 5);
}

} // namespace
} // namespace tx
