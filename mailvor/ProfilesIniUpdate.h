#pragma once
// Pointing a profile's entry in Thunderbird's profiles.ini at a new folder.

#include "mailvor/ThunderbirdProfiles.h"

#include <string>

namespace tx {

class TProfilePrompts;

// Rewrites the entry of the listed profile 'profileKey' so that it names 'mailDir' (below
// Thunderbird's data folder as a relative path), writes profiles.ini back in the encoding
// it was read in, and scans the profiles again. The entry is found by its name and its
// former path, so no other profile's entry is touched; install sections (in profiles.ini
// and installs.ini) that named the former folder as their default name the new one, so
// Thunderbird keeps opening this profile. False, after showing the error,
// when the file cannot be written; false without a message for a key that is not listed.
bool UpdateProfilesIni(TThunderbirdProfiles& profiles, const std::string& profileKey,
                       const std::string& mailDir, TProfilePrompts& prompts);

} // namespace tx
