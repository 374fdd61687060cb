/*
 * Keeps the profiles as key/profile pairs in insertion order and decides which one is the default.
 * AddProfile records the first flagged default, ChooseDefault picks one when none is known, and
 * SetDefault rewrites every profile's shown name and flag to match. Lookups go by key without
 * regard to case.
 */
#include "mailvor/ProfileList.h"

#include "platform/TextCase.h"
#include "platform/Translation.h"

namespace tx {

namespace {

constexpr std::string_view kRelativeRoot = "<Thunderbird>/";
constexpr std::string_view kDefaultRelease = "default-release";

std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The text from the last "." on, or empty when there is no dot.
std::string_view Extension(std::string_view path) {
    size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : path.substr(dot);
}

} // namespace

void TProfileList::Clear() {
    FItems.clear();
    // The default belongs to the profiles read: a list read again (after a change of
    // profiles.ini, or in another encoding) decides it afresh.
    FDefProfile.clear();
}

int TProfileList::AddProfile(const std::string& Name, const std::string& Path, bool Default,
                             bool Relative, const std::string& FullPath) {
    // The shown name is computed before the default is recorded below, so a profile added as the
    // first default still shows its key until SetDefault marks it.
    TMailProfile profile{DisplayName(Name), Path, FullPath, Default, Relative};
    FItems.push_back({Name, std::move(profile)});
    if (FDefProfile.empty() && Default)
        FDefProfile = Name;
    return Count() - 1;
}

int TProfileList::IndexOf(std::string_view Name) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText(FItems[i].Key, Name))
            return i;
    }
    return -1;
}

const TMailProfile* TProfileList::Find(std::string_view Name) const {
    int index = IndexOf(Name);
    return index < 0 ? nullptr : &FItems[index].Profile;
}

std::string TProfileList::DisplayName(std::string_view Name) const {
    if (SameText(Name, FDefProfile))
        return _("Default user");
    return std::string(Name);
}

std::string TProfileList::GetProfileName(std::string_view Name) const {
    const TMailProfile* profile = Find(Name);
    return profile ? DisplayName(profile->ProfileName) : std::string(Name);
}

std::string TProfileList::GetPathName(std::string_view Name) const {
    const TMailProfile* profile = Find(Name);
    if (!profile)
        return {};
    // For example, a relative Path "Profiles/abc.default" shows as
    // "<Thunderbird>/Profiles/abc.default"; an absolute one shows unchanged.
    return profile->Relative ? std::string(kRelativeRoot) + profile->Path : profile->Path;
}

std::string TProfileList::GetFullPath(std::string_view Name) const {
    const TMailProfile* profile = Find(Name);
    return profile ? profile->FullPath : std::string();
}

void TProfileList::SetDefault(const std::string& Name) {
    int index = IndexOf(Name);
    if (index >= 0) {
        for (TItem& item : FItems) {
            item.Profile.ProfileName = item.Key;
            item.Profile.Default = false;
        }
        // Computed before DefProfile changes: a profile shows "Default user" only once
        // it was already the known default.
        FItems[index].Profile.ProfileName = DisplayName(Name);
        FItems[index].Profile.Default = true;
    }
    // A key that is not listed still becomes DefProfile, but no profile is marked.
    FDefProfile = Name;
}

// Tries in this order: the only profile, the known default, a profile keyed "default-release" or
// "default", a Path ending in ".default-release" (such as "abc.default-release"), and finally the
// first profile.
std::string TProfileList::ChooseDefault() const {
    if (FItems.empty())
        return {};
    // With one profile, that profile is the default whatever its flags say.
    if (FItems.size() == 1)
        return FItems.front().Key;
    if (!FDefProfile.empty())
        return FDefProfile;
    for (std::string_view name : {kDefaultRelease, std::string_view("default")}) {
        int index = IndexOf(name);
        if (index >= 0)
            return FItems[index].Key;
    }
    for (const TItem& item : FItems) {
        if (SameText(Extension(item.Profile.Path), ".default-release"))
            return item.Key;
    }
    return FItems.front().Key;
}

std::string TProfileList::DefaultProfile() {
    std::string key = ChooseDefault();
    SetDefault(key);
    return key;
}

void TProfileList::SetDefaultFromPath(const std::string& APath) {
    // Both sides get a trailing "/", so "/p/abc" matches a stored "/p/abc/". With no match the
    // default stays as it was.
    std::string wanted = WithTrailingSlash(APath);
    for (const TItem& item : FItems) {
        if (WithTrailingSlash(item.Profile.Path) == wanted) {
            SetDefault(item.Key);
            return;
        }
    }
}

} // namespace tx
