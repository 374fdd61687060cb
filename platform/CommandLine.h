#pragma once
// Command lines as one text: arguments separated by blanks; an argument that holds a blank
// or a double quote is enclosed in double quotes, with each double quote inside doubled.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

// The argument as it is written into a command line.
std::string QuoteArgument(std::string_view argument);

// The arguments quoted and joined by blanks.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Splits a command line back into its arguments: blanks and tabs outside double quotes
// separate, a double quote opens or closes a quoted part, and "" inside a quoted part is
// one double quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

} // namespace tx
