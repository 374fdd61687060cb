#pragma once
// Comparing names without regard to case (INI sections and keys, profile names, masks):
// letters of the Latin, Greek and Cyrillic alphabets fold to lower case, the rest stays.

#include <string>
#include <string_view>

namespace tx {

// The UTF-8 text with every letter folded to lower case.
std::string LowerCaseUtf8(std::string_view utf8);

// True when both texts are equal without regard to case.
bool SameText(std::string_view a, std::string_view b);

} // namespace tx
