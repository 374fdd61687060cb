/*
 * Compares command-line words with keywords as case-insensitive leading parts, and formats
 * switches back into command-line text.
 */
#include "scheduling/planer/OptionWords.h"

#include "platform/TextCase.h"

#include <charconv>

namespace tx {

bool MatchOptionWord(std::string_view word, std::string_view keyword) {
    return word.size() <= keyword.size() && SameText(word, keyword.substr(0, word.size()));
}

// Without a colon the whole option is the word and value is empty, so "del:10" matches "delay"
// with value "10" and "del" matches with "".
bool MatchOptionKey(std::string_view option, std::string_view keyword, std::string& value) {
    const size_t colon = option.find(':');
    if (!MatchOptionWord(option.substr(0, colon), keyword))
        return false;
    value = colon == std::string_view::npos ? std::string() : std::string(option.substr(colon + 1));
    return true;
}

// Only the part before the first blank counts, and it must parse whole: "12 s" gives 12, while
// "12x", an empty text and an out-of-range number give defaultValue.
int OptionNumber(std::string_view value, int defaultValue) {
    value = value.substr(0, value.find(' '));
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() && !value.empty()
               ? number
               : defaultValue;
}

std::string SwitchText(std::string_view word) {
    return " /" + std::string(word);
}

std::string KeyedText(std::string_view key, std::string_view value) {
    const std::string option = "/" + std::string(key) + ":" + std::string(value);
    return option.find(' ') == std::string::npos ? " " + option : " \"" + option + "\"";
}

// Inner quotes are doubled, so a"b becomes "a""b".
std::string QuoteEntry(const std::string& entry) {
    if (entry.find_first_of(" ,\"") == std::string::npos)
        return entry;
    std::string quoted = "\"";
    for (char c : entry)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace tx
