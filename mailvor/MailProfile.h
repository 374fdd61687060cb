#pragma once
// One Thunderbird profile as profiles.ini describes it.

#include <string>

namespace tx {

struct TMailProfile {
    std::string ProfileName; // display name: the key, or "Default user" for the default
    std::string Path;        // exactly as profiles.ini gives it (relative paths use "/")
    std::string FullPath;    // absolute folder of the profile
    bool Default = false;
    bool Relative = false; // Path is relative to Thunderbird's data folder
};

} // namespace tx
