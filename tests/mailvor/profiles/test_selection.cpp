/*
 * Tests the interactive steps around choosing a profile: SelectProfile with its single-profile
 * announcement and multi-profile offer, CheckPrerequisites, and CheckProfile. ScriptedPrompts
 * records each info, error, offered list and choice count, and supplies a scripted answer and
 * confirmation. The tests therefore check both the returned flag and exactly what the user would
 * have been shown.
 */
#include "mailvor/ProfileSelection.h"

#include "tests/mailvor/ProfileFixture.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using namespace test;

// Work is added with Default set, so it is offered under the display name Default user.
TProfileList TwoProfiles() {
    TProfileList list;
    list.AddProfile("Home", "p/h", false, true, "/tb/p/h");
    list.AddProfile("Work", "p/w", true, true, "/tb/p/w");
    return list;
}

TEST(SelectProfile, EmptyListAsksNothing) {
    TProfileList list;
    ScriptedPrompts prompts;
    std::string name = "x";
    EXPECT_FALSE(SelectProfile(list, name, prompts));
    EXPECT_EQ(name, "x");
    EXPECT_TRUE(prompts.Infos.empty());
    EXPECT_EQ(prompts.Choices, 0);
}

TEST(SelectProfile, SingleProfileIsAnnouncedNotOffered) {
    struct Case {
        std::string Name;
        std::string Shown;
    };
    // An unknown name (from the command line) still settles on the only profile.
    for (const Case& c : {Case{"", "Default user"}, Case{"solo", "Solo"}, Case{"other", "Solo"}}) {
        TProfileList list;
        list.AddProfile("Solo", "p/s", false, true, "/tb/p/s");
        ScriptedPrompts prompts;
        std::string name = c.Name;
        EXPECT_TRUE(SelectProfile(list, name, prompts)) << c.Name;
        EXPECT_EQ(name, "Solo");
        EXPECT_EQ(prompts.Choices, 0);
        ASSERT_EQ(prompts.Infos.size(), 1u);
        EXPECT_EQ(prompts.Infos[0], "Single Thunderbird profile \"" + c.Shown + "\" found!");
    }
}

TEST(SelectProfile, SeveralProfilesAreOfferedWithTheDefaultShown) {
    TProfileList list = TwoProfiles();
    ScriptedPrompts prompts;
    // The answer is lowercase, so matching it to Home must ignore case.
    prompts.Answer = "home";
    std::string name;
    ASSERT_TRUE(SelectProfile(list, name, prompts));
    EXPECT_EQ(name, "Home"); // the key as the list holds it
    EXPECT_EQ(prompts.Offered, (std::vector<std::string>{"Home", "Default user"}));
    EXPECT_TRUE(prompts.Infos.empty());
}

TEST(SelectProfile, CancelOrUnknownChoiceKeepsTheName) {
    // A cancelled prompt and a confirmed answer that names no profile must both return false and
    // leave name as it was.
    for (bool confirm : {false, true}) {
        TProfileList list = TwoProfiles();
        ScriptedPrompts prompts;
        prompts.Confirm = confirm;
        prompts.Answer = "nobody";
        std::string name = "Work";
        EXPECT_FALSE(SelectProfile(list, name, prompts));
        EXPECT_EQ(name, "Work");
    }
}

TEST(CheckPrerequisites, ReportsTheFirstMissingOne) {
    TempDir dir;
    WriteBelow(dir, "file", "x");
    struct Case {
        TPrerequisites Given;
        std::string Error; // empty: all present
    };
    const std::string job = DirOf(dir) + "jobs/sub";
    const std::string blocked = DirOf(dir) + "file/jobs";
    // Checks run in a fixed order and stop at the first failure: profiles found, a non-empty
    // tresorix path, then a job folder that can be created. blocked lies below a regular file, so
    // it can never be created, and an empty folder path is rejected too. The last row must create
    // the nested jobs/sub folder.
    for (const Case& c : {
             Case{{false, "", blocked}, "No Thunderbird profiles found!"},
             Case{{true, "", blocked}, "\"tresorix\" not found on this system!"},
             Case{{true, "/bin/tx", blocked}, "Error accessing directory: \"" + blocked + "\""},
             Case{{true, "/bin/tx", ""}, "Error accessing directory: \"\""},
             Case{{true, "/bin/tx", job}, ""},
         }) {
        ScriptedPrompts prompts;
        EXPECT_EQ(CheckPrerequisites(c.Given, prompts), c.Error.empty()) << c.Error;
        EXPECT_EQ(prompts.Errors,
                  c.Error.empty() ? std::vector<std::string>{} : std::vector{c.Error});
    }
    EXPECT_TRUE(std::filesystem::is_directory(job));
}

TEST(CheckProfile, FollowsProfilesIniAsItIsNow) {
    TempDir tb;
    MakeDirBelow(tb, "pa");
    MakeDirBelow(tb, "pb");
    WriteBelow(tb, "profiles.ini", "[Profile0]\nName=a\nPath=pa\n[Profile1]\nName=b\nPath=pb\n");
    TThunderbirdProfiles profiles(DirOf(tb));
    ASSERT_TRUE(profiles.ScanProfiles());

    ScriptedPrompts prompts;
    std::string mailDir;
    // CheckProfile rereads profiles.ini, finds B case-insensitively and writes that profile's full
    // path to mailDir.
    EXPECT_TRUE(CheckProfile(profiles, "B", "b", mailDir, prompts));
    EXPECT_EQ(mailDir, DirOf(tb) + "pb");

    WriteBelow(tb, "profiles.ini", "[Profile0]\nName=a\nPath=pa\n");
    // The error names the third argument, the shown name, rather than the key.
    EXPECT_FALSE(CheckProfile(profiles, "b", "Default user", mailDir, prompts));
    EXPECT_EQ(prompts.Errors.back(), "Profile \"Default user\" not found!");

    std::filesystem::remove(DirOf(tb) + "profiles.ini");
    EXPECT_FALSE(CheckProfile(profiles, "a", "a", mailDir, prompts));
    EXPECT_EQ(prompts.Errors.back(), "No Thunderbird profiles found!");
    // The failed checks leave mailDir holding the path from the last successful call.
    EXPECT_EQ(mailDir, DirOf(tb) + "pb");
}

} // namespace
} // namespace tx
