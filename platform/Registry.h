#pragma once
// Values that programs on other systems keep in a registry. This system has none: every
// value reads as missing, so each lookup gives its default.

#include <string>
#include <string_view>

namespace tx {

enum TRegistryHive { rhCurrentUser, rhLocalMachine };

// The string value 'name' of 'key', or defaultValue when it is missing or empty.
std::string RegistryReadString(TRegistryHive hive, std::string_view key, std::string_view name,
                               std::string_view defaultValue);

} // namespace tx
