/*
 * Case-insensitive search and replace over ASCII text, plus zero padding of numbers, for the
 * placeholder expansion. ReplaceAllNoCase drives FindNoCase and resumes each search just after the
 * value it inserted.
 */
#include "foundation/PlaceHolderText.h"

namespace tx::Internal {

namespace {

char Lower(char c) {
    // Only 'A'–'Z' are folded, since they lie 32 below 'a'–'z' in ASCII; every other byte,
    // non-ASCII ones included, compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

} // namespace

size_t FindNoCase(std::string_view text, std::string_view pattern, size_t from) {
    if (pattern.empty() || text.size() < pattern.size())
        return std::string_view::npos;
    // A start past the last possible match, from > text.size() included, runs the loop zero times
    // and yields npos.
    for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && Lower(text[i + k]) == Lower(pattern[k]))
            ++k;
        if (k == pattern.size())
            return i;
    }
    return std::string_view::npos;
}

void ReplaceAllNoCase(std::string& text, std::string_view pattern, std::string_view value) {
    for (size_t at = FindNoCase(text, pattern); at != std::string::npos;
         at = FindNoCase(text, pattern, at + value.size()))
        text.replace(at, pattern.size(), value);
}

std::string ZeroPadded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

} // namespace tx::Internal
