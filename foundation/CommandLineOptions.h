#pragma once
// The option syntax that every program's command line shares. An argument that begins with
// "/" or "-" is an option; its keyword may be abbreviated to any leading part, and a value
// follows the first colon. Programs test their keywords in a fixed order, the first match
// winning. An argument that begins with "/" and holds another "/" before any colon is an
// absolute path, hence a plain argument.

#include <optional>
#include <string>
#include <string_view>

namespace tx {

// The option text without its leading "/" or "-"; nullopt for a plain argument.
std::optional<std::string_view> OptionText(std::string_view argument);

// True when the option text is a (possibly abbreviated) switch 'keyword' (lower case).
bool MatchSwitch(std::string_view option, std::string_view keyword);

// True when the option text is keyword ":" value with the keyword possibly abbreviated;
// value receives everything after the first colon.
bool MatchValue(std::string_view option, std::string_view keyword, std::string& value);

// The integer at the start of a value, up to the first blank; defaultValue when that is
// not a number.
int OptionInteger(std::string_view value, int defaultValue);

} // namespace tx
