/*
 * Tests how TProfileList chooses, stores and displays its default profile, and how its lookups
 * treat names and paths. MakeList adds each entry with the fourth AddProfile argument true and a
 * full path below /tb/, and a parameterised table runs one default rule per row. The tests depend
 * on call order: AddProfile with Default set, SetDefault and SetDefaultFromPath set DefProfile at
 * once, but an existing profile's ProfileName becomes Default user only once DefaultProfile is
 * called.
 */
#include "mailvor/ProfileList.h"

#include <gtest/gtest.h>

#include <vector>

namespace tx {
namespace {

struct Entry {
    std::string Name;
    std::string Path;
    bool Default = false;
};

TProfileList MakeList(const std::vector<Entry>& entries) {
    TProfileList list;
    for (const Entry& e : entries)
        list.AddProfile(e.Name, e.Path, e.Default, true, "/tb/" + e.Path);
    return list;
}

struct DefaultCase {
    const char* Why;
    std::vector<Entry> Entries;
    std::string Expected;
};

// GoogleTest prints a failing parameter through this overload, so a failure names its row by the
// Why text.
void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << c.Why;
}

class DefaultProfileRules : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultProfileRules, ChoosesAndMarksTheDefault) {
    TProfileList list = MakeList(GetParam().Entries);
    EXPECT_EQ(list.DefaultProfile(), GetParam().Expected);
    EXPECT_EQ(list.DefProfile(), GetParam().Expected);
    // Exactly the chosen key must carry Default; in the first-Default=1 row, c was added with
    // Default set and must come back cleared.
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list[i].Profile.Default, list[i].Key == GetParam().Expected) << list[i].Key;
}

// Each row isolates one rule. Names and the .default-release extension compare case-insensitively,
// a plain .default extension counts for nothing, and a dot inside the last path part is not an
// extension. The name generator uses the index because Why contains spaces, which GoogleTest does
// not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultProfileRules,
    testing::Values(DefaultCase{"empty list", {}, ""},
                    DefaultCase{"a single profile wins over any rule", {{"x", "p/x", false}}, "x"},
                    DefaultCase{"the first Default=1 is kept",
                                {{"a", "p/a"}, {"b", "p/b", true}, {"c", "p/c", true}},
                                "b"},
                    DefaultCase{"default-release by name",
                                {{"x", "p/x"}, {"default-release", "p/r"}, {"default", "p/d"}},
                                "default-release"},
                    DefaultCase{"default by name", {{"x", "p/x"}, {"default", "p/d"}}, "default"},
                    DefaultCase{"names compare without regard to case",
                                {{"x", "p/x"}, {"Default-Release", "p/r"}},
                                "Default-Release"},
                    DefaultCase{"a path with extension .default-release",
                                {{"b", "Profiles/k.default"}, {"a", "Profiles/k.DEFAULT-RELEASE"}},
                                "a"},
                    DefaultCase{"a dot inside the name is no such extension",
                                {{"b", "p/b"}, {"a", "Profiles/k.default-release.old"}},
                                "b"},
                    DefaultCase{"else the first profile", {{"m", "p/m"}, {"n", "p/n"}}, "m"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ProfileList, DefaultShowsAsDefaultUserOnlyOnceItIsKnown) {
    TProfileList list = MakeList({{"x", "p/x"}, {"y", "p/y"}});
    list.SetDefault("y");
    // The display name is computed before DefProfile changes: still the key.
    EXPECT_EQ(list[1].Profile.ProfileName, "y");
    // Calling DefaultProfile is what refreshes the display names, so y now shows as Default user,
    // and GetProfileName finds it even when asked with a different case.
    EXPECT_EQ(list.DefaultProfile(), "y");
    EXPECT_EQ(list[1].Profile.ProfileName, "Default user");
    EXPECT_EQ(list.GetProfileName("Y"), "Default user");

    // Moving the default to x clears y's flag and gives y its key back as its display name, while
    // x keeps its key until DefaultProfile runs. GetProfileName already answers Default user for
    // x, so it follows DefProfile rather than the stored ProfileName.
    list.SetDefault("x");
    EXPECT_EQ(list[0].Profile.ProfileName, "x");
    EXPECT_EQ(list[1].Profile.ProfileName, "y");
    EXPECT_FALSE(list[1].Profile.Default);
    EXPECT_EQ(list.GetProfileName("x"), "Default user");
}

TEST(ProfileList, AddedDefaultProfileKeepsTheFirstOne) {
    TProfileList list;
    list.AddProfile("a", "p/a", true, true, "/a");
    // A second Default=1 entry still gets its own index, 1, but does not replace a as the default.
    EXPECT_EQ(list.AddProfile("b", "p/b", true, true, "/b"), 1);
    EXPECT_EQ(list.DefProfile(), "a");
    // Added after "a" became the default: "A" shows the display name at once.
    list.AddProfile("A", "p/A", false, true, "/A");
    EXPECT_EQ(list[2].Profile.ProfileName, "Default user");
}

TEST(ProfileList, LookupsOfListedAndUnknownNames) {
    TProfileList list;
    list.AddProfile("Work", "Profiles/ab12.default-release", false, true,
                    "/home/u/.thunderbird/Profiles/ab12.default-release");
    list.AddProfile("Old", "/mnt/mail/old", false, false, "/mnt/mail/old");

    EXPECT_TRUE(list.IsInList("WORK"));
    // Lookups ignore case but need the whole name, so a prefix is not in the list.
    EXPECT_TRUE(list.NotInList("Wor"));
    // With the fourth argument true the path is shown below <Thunderbird>; with false GetPathName
    // returns the path as stored. Unknown names give empty paths, while GetProfileName hands the
    // name back.
    EXPECT_EQ(list.GetPathName("work"), "<Thunderbird>/Profiles/ab12.default-release");
    EXPECT_EQ(list.GetPathName("Old"), "/mnt/mail/old");
    EXPECT_EQ(list.GetFullPath("old"), "/mnt/mail/old");
    EXPECT_EQ(list.GetPathName("none"), "");
    EXPECT_EQ(list.GetFullPath("none"), "");
    EXPECT_EQ(list.GetProfileName("none"), "none");
}

TEST(ProfileList, DefaultFromPathIgnoresTrailingSlashAndUnknownPaths) {
    TProfileList list = MakeList({{"a", "Profiles/a"}, {"b", "Profiles/b/"}, {"c", "Profiles/b"}});
    // An unknown path leaves the default unset. Profiles/b/ matches Profiles/b despite its
    // trailing slash and, being listed before c, becomes the default; c stays unflagged.
    list.SetDefaultFromPath("Profiles/x");
    EXPECT_EQ(list.DefProfile(), "");
    list.SetDefaultFromPath("Profiles/b");
    EXPECT_EQ(list.DefProfile(), "b");
    EXPECT_TRUE(list[1].Profile.Default);
    EXPECT_FALSE(list[2].Profile.Default);
}

TEST(ProfileList, ClearForgetsTheDefault) {
    TProfileList list = MakeList({{"a", "p/a", true}});
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.DefProfile(), "");
    // Read again, the list takes the new file's default.
    list.AddProfile("b", "p/b", true, true, "/b");
    EXPECT_EQ(list.DefProfile(), "b");
}

} // namespace
} // namespace tx
