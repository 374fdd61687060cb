#pragma once
// printf-style formatting of messages whose pattern may come from a translation:
// a pattern that does not fit its arguments never crashes, it gives
// "Format error: " followed by the pattern.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tx {

class FormatArg {
public:
    FormatArg(std::string_view s) : value_(std::string(s)) {}
    FormatArg(const std::string& s) : value_(s) {}
    FormatArg(const char* s) : value_(std::string(s ? s : "")) {}
    FormatArg(int v) : value_(int64_t{v}) {}
    FormatArg(long v) : value_(int64_t{v}) {}
    FormatArg(long long v) : value_(int64_t{v}) {}
    FormatArg(unsigned v) : value_(int64_t{v}) {}
    FormatArg(unsigned long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(unsigned long long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(double v) : value_(v) {}

    const std::variant<std::string, int64_t, double>& value() const { return value_; }

private:
    std::variant<std::string, int64_t, double> value_;
};

// Conversions: %s (text), %d and %u (integer), %x and %X (hexadecimal), %f %e %g %n
// (floating, %n with thousands separators), %% (a percent sign); flags '-' and '0',
// a width, a precision ".N" and an argument index "N:" as in "%0:s" may precede them.
std::string SafeFormat(std::string_view pattern, std::initializer_list<FormatArg> args = {});

} // namespace tx
