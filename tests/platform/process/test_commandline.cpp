/*
 * Checks the command-line helpers. In the cases shown, QuoteArgument wraps an argument in double
 * quotes when it holds a blank or a quote or is empty, and doubles each inner quote.
 * SplitCommandLine reads such lines back, and a seeded random round trip checks that
 * JoinCommandLine followed by SplitCommandLine returns every argument unchanged.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>
#include <random>

namespace tx {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* argument;
        const char* written;
    };
    const Case cases[] = {
        {"/home/ann/job.buj", "/home/ann/job.buj"},
        {"/home/ann/My Jobs/job.buj", "\"/home/ann/My Jobs/job.buj\""},
        {"/backupdir:/media/ann/USB Stick", "\"/backupdir:/media/ann/USB Stick\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a\"b", "\"a\"\"b\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteArgument(c.argument), c.written) << c.argument;
}

TEST(CommandLine, SplitsWrittenLines) {
    struct Case {
        const char* line;
        Args arguments;
    };
    // In x""""y the first quote opens a quoted part, the doubled quote inside it gives one literal
    // quote and the last quote closes it, so the result is x"y; an unclosed quote runs to the end
    // of the line.
    const Case cases[] = {
        {"tresorix /force", {"tresorix", "/force"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"/x y/z\" /ini:\"my file\"", {"/x y/z", "/ini:my file"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"x\"\"\"\"y", {"x\"y"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(CommandLine, EveryArgumentSurvivesJoinAndSplit) {
    // The fixed seed 7 makes all 2000 rounds draw the same arguments on every run, so a failing
    // case can be reproduced.
    std::mt19937 random(7);
    // Blank, tab and quote are the characters that separate arguments or force quoting, so they
    // are mixed with plain letters.
    const std::string alphabet = "ab \"/\t:";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 6);
    for (int round = 0; round < 2000; ++round) {
        // length(random) % 4 + 1 gives 1 to 4 arguments, and since length can draw 0, any argument
        // may be empty.
        Args arguments(length(random) % 4 + 1);
        for (auto& argument : arguments)
            for (size_t n = length(random); n > 0; --n)
                argument += alphabet[pick(random)];
        EXPECT_EQ(SplitCommandLine(JoinCommandLine(arguments)), arguments)
            << JoinCommandLine(arguments);
    }
}

} // namespace
} // namespace tx
