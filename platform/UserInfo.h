#pragma once
// Who and where the program runs, and the environment it was given.

#include <string>
#include <string_view>

namespace tx {

// The login name of the user running the program; empty when unknown.
std::string UserName();

// The host name of the computer; empty when unknown.
std::string ComputerName();

// The value of an environment variable; empty when it is not set.
std::string GetEnv(std::string_view name);

// Replaces every %NAME% whose NAME is a defined environment variable (an exact match first,
// else one that differs only in case) by its value, an undefined one by nothing, scanning
// left to right and going on after the closing percent sign. A percent sign without a
// closing partner ends the scan: the text from it on stays as it is.
std::string ExpandEnvironmentRefs(std::string_view text);

} // namespace tx
