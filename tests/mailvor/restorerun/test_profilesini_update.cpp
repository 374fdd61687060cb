/*
 * Tests UpdateProfilesIni, which points one listed profile at a new folder in profiles.ini and
 * reloads the profile list. The tests read the file back, either as ini values or as raw bytes.
 * They check that only the profile's own section changes, that a same-named stale entry is told
 * apart by its path, that the file keeps the encoding and byte order mark it was read with, and
 * that a failed write is reported while the file stays as it was.
 */
#include "mailvor/ProfilesIniUpdate.h"
#include "tests/common/Unprivileged.h"
#include "tests/mailvor/restorerun/ProfileHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ProfileHomeTest;
using test::ReadBytes;
using test::WriteBytes;

// Every test starts from the fixture's profiles.ini, with a Windows-1252 name in Profile1 and
// default-release in Profile2.
class UpdateProfilesIniTest : public ProfileHomeTest {
protected:
    std::string ProfilesFile() const { return FHome.Below(".thunderbird/profiles.ini"); }
};

// The list holds "Jürgen" first and "default-release" second: written by its position,
// the entry of default-release would land in the section Profile1, which is Jürgen's.
TEST_F(UpdateProfilesIniTest, OnlyTheProfilesOwnSectionChanges) {
    // ghost's folder is missing, so it is not listed: the profile's list index 1 is not its
    // section number 2.
    ASSERT_EQ(FProfiles.ProfileList().IndexOf(kKey), 1);
    const std::string target = FHome.Below("new place");
    fs::create_directories(target);
    // The trailing slash is dropped: Profile2's path below is compared without it.
    ASSERT_TRUE(UpdateProfilesIni(FProfiles, kKey, target + "/", FPrompts));

    auto ini = TMemIniFile(ProfilesFile(), ieAnsi);
    // Reading with ieAnsi yields the name's UTF-8 form, which shows that Profile1's Windows-1252
    // bytes came through the rewrite unchanged.
    EXPECT_EQ(ini.ReadString("Profile1", "Name", ""), "J\xC3\xBCrgen");
    EXPECT_EQ(ini.ReadString("Profile1", "Path", ""), FHome.Below("mail/work"));
    EXPECT_EQ(ini.ReadString("Profile0", "Path", ""), "Profiles/gone.ghost");
    EXPECT_EQ(ini.ReadString("Profile2", "Path", ""), target);
    EXPECT_EQ(ini.ReadString("Profile2", "IsRelative", ""), "0");
    EXPECT_EQ(ini.ReadString("Profile2", "Default", ""), "1");
    EXPECT_EQ(ini.ReadString("General", "StartWithLastProfile", ""), "1");
    EXPECT_EQ(FProfiles.ProfileList().GetFullPath(kKey), target);
}

TEST_F(UpdateProfilesIniTest, SameNameTwiceIsToldApartByThePath) {
    // A stale entry of the same name before the listed one (its folder is gone).
    std::string text = ProfilesIni();
    // 10 is the length of "Name=ghost"; after this, the first section with the same name is the
    // stale one whose folder is gone.
    text.replace(text.find("Name=ghost"), 10, "Name=default-release");
    WriteBytes(ProfilesFile(), text);
    ASSERT_TRUE(FProfiles.ScanProfiles());
    const std::string target = FHome.Below(".thunderbird/Profiles/other");
    fs::create_directories(target);
    ASSERT_TRUE(UpdateProfilesIni(FProfiles, kKey, target, FPrompts));
    auto ini = TMemIniFile(ProfilesFile(), ieAnsi);
    EXPECT_EQ(ini.ReadString("Profile0", "Path", ""), "Profiles/gone.ghost");
    // Only the entry whose path matches the listed profile is rewritten. The target is below
    // Thunderbird's folder, so it is stored relative as Profiles/other.
    EXPECT_EQ(ini.ReadString("Profile2", "Path", ""), "Profiles/other");
    EXPECT_EQ(ini.ReadString("Profile2", "IsRelative", ""), "1");
}

TEST_F(UpdateProfilesIniTest, WrittenBackInTheEncodingItWasRead) {
    const struct {
        const char* name;
        std::string bom;
        std::string jurgen; // the name's bytes in that encoding
    } cases[] = {
        {"Windows-1252", "", "J\xFCrgen"},
        {"UTF-8 without mark", "", "J\xC3\xBCrgen"},
        {"UTF-8 with mark", "\xEF\xBB\xBF", "J\xC3\xBCrgen"},
    };
    for (const auto& c : cases) {
        std::string text = ProfilesIni();
        // 6 is the byte length of the Windows-1252 name: J, one byte for the umlaut, then "rgen".
        text.replace(text.find("J\xFCrgen"), 6, c.jurgen);
        WriteBytes(ProfilesFile(), c.bom + text);
        ASSERT_TRUE(FProfiles.ScanProfiles()) << c.name;
        // Whatever the file's encoding, the list holds the name in its UTF-8 form.
        ASSERT_TRUE(FProfiles.ProfileList().IsInList("J\xC3\xBCrgen")) << c.name;
        // The new path is plain ASCII, so only the mark and the name's bytes show which encoding
        // was written back.
        ASSERT_TRUE(UpdateProfilesIni(FProfiles, kKey, FHome.Below("mail/work"), FPrompts));
        std::string bytes = ReadBytes(ProfilesFile());
        EXPECT_EQ(bytes.substr(0, c.bom.size()), c.bom) << c.name;
        EXPECT_NE(bytes.find("Name=" + c.jurgen + "\n"), std::string::npos) << c.name;
    }
}

TEST_F(UpdateProfilesIniTest, UnwritableFileIsReportedAndKept) {
    // Unprivileged, so the modes below really block writes. Both the folder and the file are
    // read-only, so the file can neither be rewritten in place nor replaced by a new file in the
    // folder.
    test::RunUnprivileged([&] {
        const std::string before = ReadBytes(ProfilesFile());
        ::chmod(FHome.Below(".thunderbird").c_str(), 0555);
        ::chmod(ProfilesFile().c_str(), 0444);
        EXPECT_FALSE(UpdateProfilesIni(FProfiles, kKey, FHome.Below("x"), FPrompts));
        ::chmod(FHome.Below(".thunderbird").c_str(), 0755);
        ::chmod(ProfilesFile().c_str(), 0644);
        EXPECT_EQ(ReadBytes(ProfilesFile()), before);
        EXPECT_EQ(FPrompts.Errors,
                  std::vector<std::string>{"Error writing to \"" + ProfilesFile() + "\""});
        // A name that is not in the list fails without adding a message, so the error count stays
        // at one.
        EXPECT_FALSE(UpdateProfilesIni(FProfiles, "not listed", FHome.Below("x"), FPrompts));
        EXPECT_EQ(FPrompts.Errors.size(), 1u);
    });
}

} // namespace
} // namespace tx
