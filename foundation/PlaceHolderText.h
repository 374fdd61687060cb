#pragma once
// Text helpers of the placeholder expansion: placeholder names are ASCII and compare
// without regard to case.

#include <string>
#include <string_view>

namespace tx::Internal {

// Position of 'pattern' in 'text' from 'from' on, ASCII case ignored; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view pattern, size_t from = 0);

// Replaces every occurrence of 'pattern' (ASCII case ignored); the inserted values are
// not searched again.
void ReplaceAllNoCase(std::string& text, std::string_view pattern, std::string_view value);

// 'value' in decimal with leading zeros to 'width' digits.
std::string ZeroPadded(int value, int width);

} // namespace tx::Internal
