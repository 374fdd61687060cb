/*
 * Settles which profile to work on and checks, before any work, that profiles, the engine and the
 * job folder are present. Every failure is reported through the prompts and answered with false.
 */
#include "mailvor/ProfileSelection.h"

#include "formats/SafeFormat.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"

#include <filesystem>

namespace tx {

bool SelectProfile(TProfileList& list, std::string& Name, TProfilePrompts& prompts) {
    if (list.Empty())
        return false;
    // DefaultProfile also marks the default in the list, so the chooser sees it flagged.
    std::string proposed = Name.empty() ? list.DefaultProfile() : Name;
    if (list.Count() < 2) {
        // A single profile is the only possible choice, whatever name was asked for.
        proposed = list[0].Key;
        prompts.ShowInfo(SafeFormat(_("Single Thunderbird profile \"%s\" found!"),
                                    {list.GetProfileName(proposed)}));
    } else if (!prompts.ChooseProfile(list, proposed)) {
        return false;
    }
    int index = list.IndexOf(proposed);
    if (index < 0)
        return false;
    // Name takes the key's spelling in the list, which may differ in case from what was asked for
    // or chosen.
    Name = list[index].Key;
    return true;
}

bool CheckPrerequisites(const TPrerequisites& prerequisites, TProfilePrompts& prompts) {
    if (!prerequisites.ProfFound) {
        prompts.ShowError(_("No Thunderbird profiles found!"));
        return false;
    }
    if (prerequisites.EnginePath.empty()) {
        prompts.ShowError(EngineNotFoundMessage());
        return false;
    }
    std::error_code ec;
    // Creating a folder that already exists is no error; the is_directory check still fails when
    // the path names a file.
    std::filesystem::create_directories(prerequisites.JobDir, ec);
    if (ec || !std::filesystem::is_directory(prerequisites.JobDir, ec)) {
        prompts.ShowError(
            SafeFormat(_("Error accessing directory: \"%s\""), {prerequisites.JobDir}));
        return false;
    }
    return true;
}

bool CheckProfile(TThunderbirdProfiles& profiles, const std::string& MailProfile,
                  const std::string& ShownProfile, std::string& MailDir, TProfilePrompts& prompts) {
    if (!profiles.ScanProfiles()) {
        prompts.ShowError(_("No Thunderbird profiles found!"));
        return false;
    }
    // The list was just read again by ScanProfiles, so a profile removed from profiles.ini since
    // the window opened fails here.
    if (profiles.ProfileList().NotInList(MailProfile)) {
        prompts.ShowError(SafeFormat(_("Profile \"%s\" not found!"), {ShownProfile}));
        return false;
    }
    MailDir = profiles.ProfileList().GetFullPath(MailProfile);
    return true;
}

} // namespace tx
