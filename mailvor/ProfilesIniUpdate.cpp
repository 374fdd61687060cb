#include "mailvor/ProfilesIniUpdate.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/MemIniFile.h"
#include "mailvor/ProfilePrompts.h"
#include "platform/TextCase.h"

namespace tx {

namespace {

// Thunderbird reads the sections Profile0, Profile1 and so on.
constexpr std::string_view kProfilePrefix = "Profile";

bool IsProfileSection(const std::string& section) {
    if (section.size() <= kProfilePrefix.size() ||
        !SameText(std::string_view(section).substr(0, kProfilePrefix.size()), kProfilePrefix))
        return false;
    return section.find_first_not_of("0123456789", kProfilePrefix.size()) == std::string::npos;
}

// The section of the profile: the first with its name and its former path, else the first
// with its name; a new section with the first free number when none has the name.
std::string FindProfileSection(const TMemIniFile& ini, const std::string& key,
                               const std::string& oldPath) {
    std::string byName;
    for (const std::string& section : ini.ReadSections()) {
        if (!IsProfileSection(section) ||
            !SameText(ini.ReadString(section, "Name", "default-release"), key))
            continue;
        if (ExcludeTrailingPathDelimiter(ini.ReadString(section, "Path", "")) == oldPath)
            return section;
        if (byName.empty())
            byName = section;
    }
    if (!byName.empty())
        return byName;
    int n = 0;
    while (ini.SectionExists(std::string(kProfilePrefix) + std::to_string(n)))
        ++n;
    return std::string(kProfilePrefix) + std::to_string(n);
}

// Thunderbird opens the profile that the section of its installation names as "Default":
// a section that named the profile's former folder names its new one. 'prefix' selects
// the sections (empty: all). True when a value changed.
bool RetargetInstalls(TMemIniFile& ini, std::string_view prefix, const std::string& oldPath,
                      const std::string& newPath) {
    bool changed = false;
    for (const std::string& section : ini.ReadSections()) {
        if (!SameText(std::string_view(section).substr(0, prefix.size()), prefix) ||
            ExcludeTrailingPathDelimiter(ini.ReadString(section, "Default", "")) != oldPath)
            continue;
        ini.WriteString(section, "Default", newPath);
        changed = true;
    }
    return changed;
}

bool Save(TMemIniFile& ini, TProfilePrompts& prompts) {
    try {
        ini.UpdateFile();
        return true;
    } catch (const EWriteError& error) {
        prompts.ShowError(error.what());
        return false;
    }
}

// The install sections of installs.ini, kept in the encoding it was read in.
void RetargetInstallsIni(const std::string& mvApp, const std::string& oldPath,
                         const std::string& newPath, TProfilePrompts& prompts) {
    const std::string file = mvApp + "installs.ini";
    if (!FileExists(file))
        return;
    TMemIniFile ini(file);
    if (RetargetInstalls(ini, "", oldPath, newPath))
        Save(ini, prompts);
}

} // namespace

bool UpdateProfilesIni(TThunderbirdProfiles& profiles, const std::string& profileKey,
                       const std::string& mailDir, TProfilePrompts& prompts) {
    const TProfileList& list = profiles.ProfileList();
    int index = list.IndexOf(profileKey);
    if (index < 0)
        return false;
    const TMailProfile& profile = list[index].Profile;
    const std::string fullPath = ExcludeTrailingPathDelimiter(mailDir);
    std::string path = IsSubPath(fullPath, profiles.MvApp())
                           ? MakeRelativePath(profiles.MvApp(), fullPath)
                           : fullPath;
    path = ExcludeTrailingPathDelimiter(path);

    const std::string oldPath = ExcludeTrailingPathDelimiter(profile.Path);
    TMemIniFile ini(profiles.MvProf(), profiles.MvEnc());
    std::string section = FindProfileSection(ini, list[index].Key, oldPath);
    ini.WriteString(section, "Name", list[index].Key);
    ini.WriteBool(section, "IsRelative", path != fullPath);
    ini.WriteString(section, "Path", path);
    ini.WriteBool(section, "Default", profile.Default);
    if (!oldPath.empty())
        RetargetInstalls(ini, "Install", oldPath, path);
    if (!Save(ini, prompts))
        return false;
    if (!oldPath.empty())
        RetargetInstallsIni(profiles.MvApp(), oldPath, path, prompts);
    profiles.ScanProfiles();
    return true;
}

} // namespace tx
