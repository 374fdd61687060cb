#pragma once
// Choosing the profile to work on and checking that the program can work at all.

#include "mailvor/ProfilePrompts.h"
#include "mailvor/ThunderbirdProfiles.h"

#include <string>

namespace tx {

// Settles the profile: the only profile is announced, several are offered for choice.
// True with Name set to the key as the list holds it; false for an empty list, a
// cancelled choice or a key that is not listed (Name then stays as it was).
bool SelectProfile(TProfileList& list, std::string& Name, TProfilePrompts& prompts);

struct TPrerequisites {
    bool ProfFound = false; // profiles were found when the window was created
    std::string EnginePath; // empty when the engine was not found
    std::string JobDir;     // folder of the job files, created here
};

// Reports the first missing prerequisite; true when everything is in place.
bool CheckPrerequisites(const TPrerequisites& prerequisites, TProfilePrompts& prompts);

// Scans the profiles again and checks that MailProfile still exists; on success MailDir
// becomes its folder. ShownProfile is the profile as the window shows it, for the message.
bool CheckProfile(TThunderbirdProfiles& profiles, const std::string& MailProfile,
                  const std::string& ShownProfile, std::string& MailDir, TProfilePrompts& prompts);

} // namespace tx
