/*
 * Holds fixed placeholder lists, one constant array for each PlaceholderList value the switch
 * handles, and hands each one out as a read-only span through Placeholders. The arrays have static
 * storage, so the spans stay valid for the life of the program. Several names appear in more than
 * one list, and each list keeps its own order. A value the switch does not handle gives an empty
 * span.
 */
#include "foundation/PlaceHolders.h"

#include <array>

namespace tx {

namespace {

using namespace std::string_view_literals;

// Deduced as an array of 14 string_view; the sv literals refer to static storage, so no text is
// copied.
constexpr std::array kDate = {
    "%date%"sv, "%yaw%"sv, "%dow%"sv,   "%ldow%"sv,   "%dnw%"sv,  "%day%"sv,  "%week%"sv,
    "%dom%"sv,  "%wom%"sv, "%month%"sv, "%lmonth%"sv, "%year%"sv, "%user%"sv, "%computer%"sv,
};

constexpr std::array kTime = {
    "%time%"sv, "%hour%"sv,     "%minute%"sv,       "%d#?%"sv,    "%w#?%"sv,  "%m#?%"sv,
    "%v#?%"sv,  "%username%"sv, "%computername%"sv, "%volume%"sv, "%mode%"sv,
};

constexpr std::array kPath = {
    "%perspath%"sv,     "%apppath%"sv,   "%profile%"sv,  "%desktop%"sv,
    "%favorites%"sv,    "%progfiles%"sv, "%progpath%"sv, "%username%"sv,
    "%computername%"sv, "%user%"sv,      "%computer%"sv,
};

constexpr std::array kSystem = {
    "%appdata%"sv,           "%localappdata%"sv,
    "%allusersprofile%"sv,   "%public%"sv,
    "%programfiles%"sv,      "%commonprogramfiles%"sv,
    "%programfiles(x86)%"sv, "%commonprogramfiles(x86)%"sv,
    "%programdata%"sv,       "%userprofile%"sv,
};

constexpr std::array kMailSubject = {
    "%taskname%"sv, "%username%"sv, "%computername%"sv, "%start%"sv,
    "%end%"sv,      "%duration%"sv, "%status%"sv,       "%computer%"sv,
};

constexpr std::array kExternalPrograms = {
    "%taskname%"sv, "%dest%"sv,     "%zipname%"sv,  "%sysdir%"sv,  "%taskdir%"sv,
    "%progpath%"sv, "%username%"sv, "%password%"sv, "%logfile%"sv, "%status%"sv,
};

constexpr std::array kLogNames = {
    "%date%"sv,     "%time%"sv,         "%yaw%"sv,  "%yam%"sv,   "%year%"sv,
    "%username%"sv, "%computername%"sv, "%dest%"sv, "%drive%"sv, "%volume%"sv,
};

// "%device%" and the first twelve entries of the date list.
constexpr std::array kPortableDevices = {
    "%device%"sv, "%date%"sv, "%yaw%"sv, "%dow%"sv,   "%ldow%"sv,   "%dnw%"sv,  "%day%"sv,
    "%week%"sv,   "%dom%"sv,  "%wom%"sv, "%month%"sv, "%lmonth%"sv, "%year%"sv,
};

} // namespace

// Each case turns its array into a span over all of it, so the span's size is the array's element
// count, such as 14 for the date list.
std::span<const std::string_view> Placeholders(PlaceholderList list) {
    switch (list) {
    case plDate:
        return kDate;
    case plTime:
        return kTime;
    case plPath:
        return kPath;
    case plSystem:
        return kSystem;
    case plMailSubject:
        return kMailSubject;
    case plExternalPrograms:
        return kExternalPrograms;
    case plLogNames:
        return kLogNames;
    case plPortableDevices:
        return kPortableDevices;
    }
    // Reached for any value that the switch does not list.
    return {};
}

} // namespace tx
