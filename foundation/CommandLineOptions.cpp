/*
 * Parses command-line options: OptionText strips the leading character, then MatchSwitch and
 * MatchValue compare keyword prefixes without regard to case.
 */
#include "foundation/CommandLineOptions.h"

#include "foundation/MemIniFile.h"
#include "platform/TextCase.h"

namespace tx {

namespace {

// An empty keyword part would match every keyword, so it matches none.
bool MatchKeyword(std::string_view text, std::string_view keyword) {
    // A part longer than the keyword never matches: "fil" matches "file", but "files" does not.
    return !text.empty() && text.size() <= keyword.size() &&
           SameText(text, keyword.substr(0, text.size()));
}

} // namespace

std::optional<std::string_view> OptionText(std::string_view argument) {
    if (argument.empty() || (argument[0] != '/' && argument[0] != '-'))
        return std::nullopt;
    std::string_view option = argument.substr(1);
    // For "/usr/bin:x" the part before the colon is "usr/bin", which holds "/", so the argument is
    // a path; options that start with "-" skip this test.
    if (argument[0] == '/' && option.substr(0, option.find(':')).find('/') != option.npos)
        return std::nullopt;
    return option;
}

bool MatchSwitch(std::string_view option, std::string_view keyword) {
    return MatchKeyword(option, keyword);
}

bool MatchValue(std::string_view option, std::string_view keyword, std::string& value) {
    size_t colon = option.find(':');
    if (colon == std::string_view::npos || !MatchKeyword(option.substr(0, colon), keyword))
        return false;
    // With "fi:a:b" and keyword "file", value becomes "a:b".
    value = std::string(option.substr(colon + 1));
    return true;
}

int OptionInteger(std::string_view value, int defaultValue) {
    int64_t number = 0;
    std::string_view text = value.substr(0, value.find(' '));
    return Internal::ParseIniNumber(text, 32, number) ? static_cast<int>(number) : defaultValue;
}

} // namespace tx
