#pragma once
// The Thunderbird profiles found, in the order of profiles.ini, keyed by their "Name"
// (compared without regard to case), with the rules that decide the default profile.

#include "mailvor/MailProfile.h"

#include <string>
#include <string_view>
#include <vector>

namespace tx {

class TProfileList {
public:
    struct TItem {
        std::string Key;
        TMailProfile Profile;
    };

    // Drops every profile and the default key.
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    const TItem& operator[](int index) const { return FItems[index]; }

    // Appends a profile under Name (callers prevent duplicates); the first profile added
    // with Default set becomes the default unless one is known. Returns the new index.
    int AddProfile(const std::string& Name, const std::string& Path, bool Default, bool Relative,
                   const std::string& FullPath);

    int IndexOf(std::string_view Name) const;
    bool IsInList(std::string_view Name) const { return IndexOf(Name) >= 0; }
    bool NotInList(std::string_view Name) const { return IndexOf(Name) < 0; }

    // "Default user" when Name is the default profile's key, else Name.
    std::string DisplayName(std::string_view Name) const;
    // The display name of the profile's shown name; Name itself when it is not listed.
    std::string GetProfileName(std::string_view Name) const;
    // The path as the field "Mail directory" shows it: relative ones below "<Thunderbird>/".
    std::string GetPathName(std::string_view Name) const;
    std::string GetFullPath(std::string_view Name) const;

    const std::string& DefProfile() const { return FDefProfile; }
    // Marks Name as the only default profile; DefProfile becomes Name in any case.
    void SetDefault(const std::string& Name);
    // Decides the default key, marks it through SetDefault and returns it.
    std::string DefaultProfile();
    // The first profile whose Path is APath (a trailing separator ignored) becomes default.
    void SetDefaultFromPath(const std::string& APath);

private:
    const TMailProfile* Find(std::string_view Name) const;
    std::string ChooseDefault() const;

    std::vector<TItem> FItems;
    std::string FDefProfile;
};

} // namespace tx
