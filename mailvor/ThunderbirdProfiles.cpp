#include "mailvor/ThunderbirdProfiles.h"

#include "foundation/MemIniFile.h"
#include "platform/CodePages.h"
#include "platform/TextCase.h"

#include <filesystem>

namespace tx {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxProfiles = 10;
constexpr std::string_view kInstallPrefix = "install";

std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The text after "Install" of the first section whose name begins with it.
std::string InstallId(const TMemIniFile& ini) {
    for (const std::string& section : ini.ReadSections()) {
        if (section.size() >= kInstallPrefix.size() &&
            SameText(std::string_view(section).substr(0, kInstallPrefix.size()), kInstallPrefix))
            return section.substr(kInstallPrefix.size());
    }
    return {};
}

} // namespace

namespace Internal {

bool HasUtf8BytePair(std::string_view bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        auto next = static_cast<unsigned char>(bytes[i + 1]);
        if ((lead & 0xC0) == 0xC0 && (next & 0xC0) == 0x80)
            return true;
    }
    return false;
}

} // namespace Internal

std::string ThunderbirdDataDir(const std::string& homeDir) {
    const std::string home = WithTrailingSlash(homeDir);
    const std::string candidates[] = {home + ".thunderbird/",
                                      home + "snap/thunderbird/common/.thunderbird/",
                                      home + ".var/app/org.mozilla.Thunderbird/.thunderbird/"};
    for (const std::string& dir : candidates) {
        if (IsFile(dir + "profiles.ini"))
            return dir;
    }
    return candidates[0];
}

TThunderbirdProfiles::TThunderbirdProfiles(std::string MvApp)
    : FMvApp(WithTrailingSlash(std::move(MvApp))), FMvProf(FMvApp + "profiles.ini") {}

std::string TThunderbirdProfiles::InstallDefaultPath(const std::string& installId) const {
    const std::string installs = FMvApp + "installs.ini";
    if (installId.empty() || !IsFile(installs))
        return {};
    TMemIniFile ini(installs);
    if (!ini.SectionExists(installId))
        return {};
    return ini.ReadString(installId, "Default", "");
}

bool TThunderbirdProfiles::ReadProfilesIni(TIniEncoding encoding) {
    TMemIniFile ini(FMvProf, encoding);
    FMvEnc = ini.Encoding();
    const std::string installDefault = InstallDefaultPath(InstallId(ini));

    bool plausible = true;
    FProfileList.Clear();
    for (int n = 0; n < kMaxProfiles; ++n) {
        const std::string section = "Profile" + std::to_string(n);
        if (!ini.SectionExists(section))
            continue;
        std::string name = ini.ReadString(section, "Name", "default-release");
        std::string path = ini.ReadString(section, "Path", "");
        bool relative = ini.ReadBool(section, "IsRelative", true);
        bool isDefault = ini.ReadBool(section, "Default", false);
        if (FMvEnc == ieAnsi && (Internal::HasUtf8BytePair(Utf8ToWin1252(name)) ||
                                 Internal::HasUtf8BytePair(Utf8ToWin1252(path))))
            plausible = false;
        // A section without a path names no profile of its own; taken as relative it
        // would stand for the whole data folder with every other profile in it.
        std::string fullPath = path.empty() ? path : relative ? FMvApp + path : path;
        if (IsDirectory(fullPath) && FProfileList.NotInList(name))
            FProfileList.AddProfile(name, path, isDefault, relative, fullPath);
    }
    if (plausible && !installDefault.empty())
        FProfileList.SetDefaultFromPath(installDefault);
    return plausible;
}

bool TThunderbirdProfiles::ScanProfiles() {
    if (!IsFile(FMvProf)) {
        FProfileList.Clear();
        return false;
    }
    // Thunderbird on Linux writes UTF-8 (ASCII included); a file that is not valid UTF-8
    // was written by something else in Windows-1252. The file is written back in the
    // encoding read, so a new folder "Müll" reaches Thunderbird as it can read it.
    if (!ReadProfilesIni(ieAuto))
        ReadProfilesIni(ieUtf8);
    if (FProfileList.Empty())
        return false;
    FProfileList.DefaultProfile();
    return true;
}

} // namespace tx
