// profiles.ini and installs.ini keep the encoding they were found in when a profile gets a
// folder with a name outside ASCII: Thunderbird on Linux reads them as UTF-8, and a byte
// 0xFC for "ü" there loses the profile.

#include "mailvor/ProfilesIniUpdate.h"
#include "tests/mailvor/restorerun/ProfileHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ProfileHomeTest;
using test::ReadBytes;
using test::WriteBytes;

const std::string kMuellUtf8 = "M\xC3\xBCll";
const std::string kMuellAnsi = "M\xFCll";

class ProfilesIniEncodingTest : public ProfileHomeTest {
protected:
    std::string ProfilesFile() const { return FHome.Below(".thunderbird/profiles.ini"); }
    std::string InstallsFile() const { return FHome.Below(".thunderbird/installs.ini"); }
    // The fixture's file with the second profile's name as 'name' (bytes).
    void WriteProfilesIni(const std::string& bom, const std::string& name) const {
        std::string text = ProfilesIni();
        text.replace(text.find("J\xFCrgen"), 6, name);
        WriteBytes(ProfilesFile(), bom + text);
    }
};

TEST_F(ProfilesIniEncodingTest, NonAsciiFolderIsWrittenInTheEncodingRead) {
    const struct {
        const char* why;
        std::string bom;
        std::string name;   // the other profile's name, as stored
        std::string folder; // the new folder's name, as the file must then hold it
    } cases[] = {
        // Thunderbird writes plain ASCII for ASCII names: that is UTF-8 as well.
        {"ASCII, as Thunderbird writes it", "", "Juergen", kMuellUtf8},
        {"UTF-8 without mark", "", "J\xC3\xBCrgen", kMuellUtf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF", "J\xC3\xBCrgen", kMuellUtf8},
        {"Windows-1252 (not valid UTF-8)", "", "J\xFCrgen", kMuellAnsi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string oldDir = FSettings.MailDir;
        WriteProfilesIni(c.bom, c.name);
        WriteBytes(InstallsFile(), "[ABC]\nDefault=Profiles/k2.default-release\nLocked=1\n");
        ASSERT_TRUE(FProfiles.ScanProfiles());
        const std::string target = FHome.Below(kMuellUtf8);
        fs::create_directories(target);
        ASSERT_TRUE(UpdateProfilesIni(FProfiles, kKey, target, FPrompts));

        const std::string stored = FHome.Below(c.folder);
        const std::string bytes = ReadBytes(ProfilesFile());
        EXPECT_EQ(bytes.substr(0, c.bom.size()), c.bom);
        EXPECT_NE(bytes.find("Name=" + c.name + "\n"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("IsRelative=0\nPath=" + stored + "\n"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("[InstallABC]\nDefault=" + stored + "\n"), std::string::npos);
        // installs.ini (ASCII, as Thunderbird writes it) is UTF-8 whatever profiles.ini is.
        EXPECT_EQ(ReadBytes(InstallsFile()),
                  "[ABC]\nDefault=" + FHome.Below(kMuellUtf8) + "\nLocked=1\n\n");
        ASSERT_TRUE(FProfiles.ScanProfiles());
        EXPECT_EQ(FProfiles.ProfileList().GetFullPath(kKey), target);
        fs::remove_all(target);
        fs::create_directories(oldDir);
    }
}

// The whole restore into another folder, as the user runs it: profiles.ini as Thunderbird
// on Linux writes it (ASCII only) must stay UTF-8.
TEST_F(ProfilesIniEncodingTest, RestoreIntoNonAsciiFolderKeepsUtf8) {
    WriteProfilesIni("", "Juergen");
    ASSERT_TRUE(FProfiles.ScanProfiles());
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    const std::string target = FHome.Below("Sicherung " + kMuellUtf8);
    fs::create_directories(target);
    FPrompts.Choices = {{0, std::nullopt}};
    FPrompts.Folders = {target};
    ASSERT_TRUE(RestoreProfile(FAction, FPrompts));

    const std::string bytes = ReadBytes(ProfilesFile());
    EXPECT_EQ(bytes.find('\xFC'), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Path=" + target + "\n"), std::string::npos) << bytes;
}

} // namespace
} // namespace tx
