// Profiles created by the installed Thunderbird itself, in a temporary home folder.

#include "mailvor/ProfilesIniUpdate.h"
#include "mailvor/ThunderbirdProfiles.h"

#include "tests/mailvor/ProfileFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace tx {
namespace {

using namespace test;

// Runs "thunderbird --headless -CreateProfile <name and folder>" with HOME set to home.
void CreateProfile(const std::string& home, const std::string& nameAndFolder) {
    const std::string command = "env HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                                ".config' MOZ_HEADLESS=1 timeout 60 thunderbird --headless "
                                "-CreateProfile '" +
                                nameAndFolder + "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "thunderbird (scripts/packages.txt) failed: " << command;
}

TEST(RealThunderbird, FindsCreatedProfilesWithTheirFolders) {
    TempDir home;
    const std::string absolute = DirOf(home) + "mail/alpha";
    const std::string umlaut = "J\xC3\xBCrgen";
    CreateProfile(DirOf(home), "alpha " + absolute);
    // A name outside ASCII makes Thunderbird write UTF-8 without byte-order mark.
    CreateProfile(DirOf(home), umlaut);

    const std::string dataDir = ThunderbirdDataDir(DirOf(home));
    ASSERT_TRUE(std::filesystem::exists(dataDir + "profiles.ini")) << dataDir;
    TThunderbirdProfiles profiles(dataDir);
    ASSERT_TRUE(profiles.ScanProfiles());
    const TProfileList& list = profiles.ProfileList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(profiles.MvEnc(), ieUtf8);

    EXPECT_EQ(list.GetFullPath("alpha"), absolute);
    EXPECT_EQ(list.GetPathName("alpha"), absolute);

    ASSERT_TRUE(list.IsInList(umlaut));
    const std::string relative = list[list.IndexOf(umlaut)].Profile.Path;
    EXPECT_TRUE(relative.ends_with("." + umlaut)) << relative;
    EXPECT_EQ(list.GetFullPath(umlaut), dataDir + relative);
    EXPECT_TRUE(std::filesystem::is_directory(list.GetFullPath(umlaut)));
    EXPECT_EQ(list.GetPathName(umlaut), "<Thunderbird>/" + relative);
    // Creating a second profile marks the first as Thunderbird's default.
    EXPECT_EQ(list.DefProfile(), "alpha");
}

// Thunderbird writes an ASCII-only profiles.ini for ASCII names: pointing a profile at a
// folder named "Müll" must keep the file UTF-8, or Thunderbird loses the profile.
TEST(RealThunderbird, ProfileMovedToANonAsciiFolderStaysReadable) {
    TempDir home;
    CreateProfile(DirOf(home), "alpha " + DirOf(home) + "mail/alpha");
    const std::string dataDir = ThunderbirdDataDir(DirOf(home));
    TThunderbirdProfiles profiles(dataDir);
    ASSERT_TRUE(profiles.ScanProfiles());
    const std::string target = DirOf(home) + "M\xC3\xBCll";
    std::filesystem::create_directories(target);
    ScriptedPrompts prompts;
    ASSERT_TRUE(UpdateProfilesIni(profiles, "alpha", target, prompts));

    const std::string bytes = ReadBytes(dataDir + "profiles.ini");
    EXPECT_EQ(bytes.find('\xFC'), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\nPath=" + target + "\n"), std::string::npos) << bytes;
    const std::string installs = ReadBytes(dataDir + "installs.ini");
    EXPECT_EQ(installs.find('\xFC'), std::string::npos) << installs;
    ASSERT_TRUE(profiles.ScanProfiles());
    EXPECT_EQ(profiles.ProfileList().GetFullPath("alpha"), target);
}

} // namespace
} // namespace tx
