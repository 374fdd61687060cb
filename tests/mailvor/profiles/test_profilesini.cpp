/*
 * Tests how TThunderbirdProfiles reads profiles.ini from a Thunderbird data folder into its
 * TProfileList, and how ThunderbirdDataDir picks that folder below a home directory. Each test
 * builds a temporary folder holding profiles.ini, an optional installs.ini and the profile
 * folders. It then calls ScanProfiles, which rereads the file on every call and returns whether
 * any profile was listed. Table rows cover section numbering, duplicates, absent names and paths,
 * the installs.ini default and the text encodings that MvEnc reports. Further tests feed truncated
 * and random files to the reader to check that it does not crash.
 */
#include "mailvor/ThunderbirdProfiles.h"

#include "platform/CodePages.h"
#include "tests/mailvor/ProfileFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace tx {
namespace {

using namespace test;

struct ScanCase {
    const char* Why;
    std::string ProfilesIni;
    std::string InstallsIni; // not written when empty
    std::vector<std::string> Dirs;
    std::vector<std::string> Keys; // listed, in order
    std::string Default;
    // ASCII is valid UTF-8: Thunderbird's own files read (and are written back) as UTF-8.
    TIniEncoding Encoding = ieUtf8;
};

// Returns the header and body ending in a newline, so rows can concatenate sections directly.
std::string Section(int n, const std::string& body) {
    return "[Profile" + std::to_string(n) + "]\n" + body + "\n";
}

// Writes the FF FE byte-order mark, then each UTF-16 code unit low byte first; for example, ü
// (U+00FC) becomes FC 00.
std::string Utf16LE(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (char16_t c : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

const std::string kUmlautName = "J\xC3\xBCrgen"; // Jürgen in UTF-8

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.Why;
}

class ScanProfilesTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanProfilesTable, ListsProfilesAndDefault) {
    const ScanCase& c = GetParam();
    SCOPED_TRACE(c.Why);
    TempDir tb;
    WriteBelow(tb, "profiles.ini", c.ProfilesIni);
    if (!c.InstallsIni.empty())
        WriteBelow(tb, "installs.ini", c.InstallsIni);
    for (const std::string& dir : c.Dirs)
        MakeDirBelow(tb, dir);

    TThunderbirdProfiles profiles(DirOf(tb));
    // ScanProfiles must report success exactly when the row expects keys, and the keys must come
    // out in list order.
    EXPECT_EQ(profiles.ScanProfiles(), !c.Keys.empty());
    std::vector<std::string> keys;
    for (int i = 0; i < profiles.ProfileList().Count(); ++i)
        keys.push_back(profiles.ProfileList()[i].Key);
    EXPECT_EQ(keys, c.Keys);
    EXPECT_EQ(profiles.ProfileList().DefProfile(), c.Default);
    EXPECT_EQ(profiles.MvEnc(), c.Encoding);
}

// In the first row Profile1 is absent yet Profile2 is read, while Profile10 is not read even
// though pk exists. In the second row, w is dropped because gone is never created, the later w
// duplicates W case-insensitively, and x shares p2 under a new name. Default=1 beats a
// default-release name. The install rows show that the suffix of the Install section must match a
// section in installs.ini for its Default path to beat Default=1. The Windows-1252 row expects its
// key converted to UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanProfilesTable,
    testing::Values(
        ScanCase{"gaps are skipped, Profile10 is never read",
                 Section(0, "Name=a\nPath=pa") + Section(2, "Name=c\nPath=pc") +
                     Section(10, "Name=k\nPath=pk"),
                 "",
                 {"pa", "pc", "pk"},
                 {"a", "c"},
                 "a"},
        ScanCase{"a duplicate name is listed once, from the first section whose folder exists",
                 Section(0, "Name=w\nPath=gone") + Section(1, "Name=W\nPath=p1") +
                     Section(2, "Name=w\nPath=p2") + Section(3, "Name=x\nPath=p2"),
                 "",
                 {"p1", "p2"},
                 {"W", "x"},
                 "W"},
        ScanCase{"a section without Name is default-release; without Path it is skipped",
                 Section(0, "Path=pa") + Section(1, "Name=nopath\nIsRelative=1") +
                     Section(2, "Name=b\nPath=pb\nDefault=1"),
                 "",
                 {"pa", "pb"},
                 {"default-release", "b"},
                 "b"},
        ScanCase{"the installs.ini default beats Default=1",
                 "[Install4F96D1932A9F858E]\nDefault=Profiles/k.default-release\nLocked=1\n\n" +
                     Section(0, "Name=a\nPath=Profiles/a.default\nDefault=1") +
                     Section(1, "Name=k\nPath=Profiles/k.default-release"),
                 "[4F96D1932A9F858E]\nDefault=Profiles/k.default-release\n",
                 {"Profiles/a.default", "Profiles/k.default-release"},
                 {"a", "k"},
                 "k"},
        ScanCase{"installs.ini without the install section leaves Default=1",
                 "[InstallAAAA]\nDefault=Profiles/k\n\n" +
                     Section(0, "Name=a\nPath=Profiles/a\nDefault=1") +
                     Section(1, "Name=k\nPath=Profiles/k"),
                 "[BBBB]\nDefault=Profiles/k\n",
                 {"Profiles/a", "Profiles/k"},
                 {"a", "k"},
                 "a"},
        ScanCase{"an install section without installs.ini leaves the name rules",
                 "[InstallAAAA]\n" + Section(0, "Name=x\nPath=px") +
                     Section(1, "Name=default\nPath=pd"),
                 "",
                 {"px", "pd"},
                 {"x", "default"},
                 "default"},
        ScanCase{"absolute and relative paths, missing folders dropped",
                 Section(0, "Name=abs\nIsRelative=0\nPath=/nonexistent/mv/abs") +
                     Section(1, "Name=rel\nIsRelative=1\nPath=Profiles/rel") +
                     Section(2, "Name=missing\nPath=Profiles/none"),
                 "",
                 {"Profiles/rel"},
                 {"rel"},
                 "rel"},
        ScanCase{"UTF-8 without byte-order mark is read as UTF-8, with its default",
                 Section(0, "Name=x\nPath=px") +
                     Section(1, "Name=" + kUmlautName + "\nPath=pj\nDefault=1") +
                     Section(2, "Name=y\nPath=p" + kUmlautName),
                 "",
                 {"px", "pj", "p" + kUmlautName},
                 {"x", kUmlautName, "y"},
                 kUmlautName,
                 ieUtf8},
        ScanCase{"Windows-1252 without byte-order mark stays Windows-1252",
                 Section(0, "Name=M\xFCller\nPath=pm"),
                 "",
                 {"pm"},
                 {"M\xC3\xBCller"},
                 "M\xC3\xBCller",
                 ieAnsi},
        ScanCase{"UTF-16 with byte-order mark",
                 Utf16LE(Section(0, "Name=" + kUmlautName + "\r\nPath=pj")),
                 "",
                 {"pj"},
                 {kUmlautName},
                 kUmlautName,
                 ieUtf16LE},
        ScanCase{"UTF-8 with byte-order mark",
                 "\xEF\xBB\xBF" + Section(0, "Name=" + kUmlautName + "\nPath=pj"),
                 "",
                 {"pj"},
                 {kUmlautName},
                 kUmlautName,
                 ieUtf8Bom},
        ScanCase{"no profile whose folder exists", Section(0, "Name=a\nPath=pa"), "", {}, {}, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A relative Path is kept as written, joined to the data folder to give the full path, and shown
// below <Thunderbird>; as the only profile, it displays as Default user.
TEST(ThunderbirdProfiles, RelativePathKeepsSlashesAndShowsBelowThunderbird) {
    TempDir tb;
    WriteBelow(tb, "profiles.ini",
               Section(0, "Name=ab\nIsRelative=1\nPath=Profiles/ab12.default-release"));
    MakeDirBelow(tb, "Profiles/ab12.default-release");
    TThunderbirdProfiles profiles(DirOf(tb));
    ASSERT_TRUE(profiles.ScanProfiles());
    const TProfileList& list = profiles.ProfileList();
    EXPECT_EQ(list.GetFullPath("ab"), DirOf(tb) + "Profiles/ab12.default-release");
    EXPECT_EQ(list.GetPathName("ab"), "<Thunderbird>/Profiles/ab12.default-release");
    EXPECT_EQ(list[0].Profile.Path, "Profiles/ab12.default-release");
    EXPECT_EQ(list.GetProfileName("ab"), "Default user");
}

// A failed rescan must also empty the list rather than keep the profiles from the earlier
// successful scan.
TEST(ThunderbirdProfiles, MissingProfilesIniFindsNothingAndForgetsOldList) {
    TempDir tb;
    WriteBelow(tb, "profiles.ini", Section(0, "Name=a\nPath=pa"));
    MakeDirBelow(tb, "pa");
    TThunderbirdProfiles profiles(DirOf(tb));
    ASSERT_TRUE(profiles.ScanProfiles());
    std::filesystem::remove(DirOf(tb) + "profiles.ini");
    EXPECT_FALSE(profiles.ScanProfiles());
    EXPECT_TRUE(profiles.ProfileList().Empty());
}

// The result is true only when a lead byte is followed by a continuation byte, as in two- and
// three-byte sequences. A Windows-1252 byte followed by ASCII, a lead byte at the end and two lead
// bytes in a row all give false, matching the UTF-8 and Windows-1252 rows above.
TEST(ThunderbirdProfiles, Utf8BytePairTest) {
    EXPECT_TRUE(Internal::HasUtf8BytePair("J\xC3\xBCrgen"));
    EXPECT_TRUE(Internal::HasUtf8BytePair("\xD0\x96"));     // Cyrillic capital zhe
    EXPECT_TRUE(Internal::HasUtf8BytePair("\xE2\x82\xAC")); // euro sign
    EXPECT_FALSE(Internal::HasUtf8BytePair("M\xFCller"));   // Windows-1252
    EXPECT_FALSE(Internal::HasUtf8BytePair("\xC3"));        // lead byte at the end
    EXPECT_FALSE(Internal::HasUtf8BytePair("\xC3\xC3"));
}

// Every prefix of a real file and random bytes must read without crashing; what is
// listed then is always a profile of the complete file.
TEST(ThunderbirdProfiles, TruncatedAndGarbageFilesNeverCrash) {
    // installs.ini points at pb and both folders exist, so every prefix may list only pa or pb. A
    // prefix that cuts Path=pa to Path=p names a folder that does not exist, so that entry must be
    // dropped.
    const std::string full = "[InstallABC]\nDefault=pb\n\n" + Section(0, "Name=a\nPath=pa") +
                             Section(1, "Name=" + kUmlautName + "\nPath=pb\nDefault=1");
    TempDir tb;
    MakeDirBelow(tb, "pa");
    MakeDirBelow(tb, "pb");
    WriteBelow(tb, "installs.ini", "[ABC]\nDefault=pb\n");
    TThunderbirdProfiles profiles(DirOf(tb));
    for (size_t len = 0; len <= full.size(); ++len) {
        WriteBelow(tb, "profiles.ini", full.substr(0, len));
        profiles.ScanProfiles();
        for (int i = 0; i < profiles.ProfileList().Count(); ++i) {
            const std::string& path = profiles.ProfileList()[i].Profile.Path;
            EXPECT_TRUE(path == "pa" || path == "pb") << "prefix " << len << ": " << path;
        }
    }
    // A fixed seed keeps the rounds repeatable. Odd rounds mutate the full file and even rounds
    // start empty. Each step appends a byte or, one time in three, overwrites a random one, and
    // every fifth round gets a UTF-16 byte-order mark so the UTF-16 path also reads garbage. Only
    // the absence of a crash is checked here.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = round % 2 ? full : std::string();
        for (int i = 0; i < 300; ++i) {
            auto b = static_cast<char>(random() % 256);
            if (bytes.empty() || random() % 3)
                bytes.push_back(b);
            else
                bytes[random() % bytes.size()] = b;
        }
        WriteBelow(tb, "profiles.ini", (round % 5 == 0 ? "\xFF\xFE" : "") + bytes);
        profiles.ScanProfiles();
    }
}

struct DataDirCase {
    const char* Why;
    std::vector<std::string> IniFolders; // below home, each gets a profiles.ini
    std::vector<std::string> EmptyFolders;
    std::string Expected;
};

void PrintTo(const DataDirCase& c, std::ostream* os) {
    *os << c.Why;
}

class DataDirTable : public testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirTable, FirstFolderWithProfilesIniWins) {
    TempDir home;
    for (const std::string& dir : GetParam().IniFolders)
        WriteBelow(home, dir + "/profiles.ini", "[General]\n");
    for (const std::string& dir : GetParam().EmptyFolders)
        MakeDirBelow(home, dir);
    // The result is home plus the chosen folder with a trailing slash; with no candidate it falls
    // back to .thunderbird/, even though that folder does not exist.
    EXPECT_EQ(ThunderbirdDataDir(DirOf(home)), DirOf(home) + GetParam().Expected);
}

const std::string kSnap = "snap/thunderbird/common/.thunderbird";
const std::string kFlatpak = ".var/app/org.mozilla.Thunderbird/.thunderbird";

// The classic .thunderbird folder wins over flatpak when both hold profiles.ini, and folders
// without the file, the classic one included, are passed over.
INSTANTIATE_TEST_SUITE_P(
    Table, DataDirTable,
    testing::Values(
        DataDirCase{"nothing at all", {}, {}, ".thunderbird/"},
        DataDirCase{"snap only", {kSnap}, {}, kSnap + "/"},
        DataDirCase{"flatpak only", {kFlatpak}, {}, kFlatpak + "/"},
        DataDirCase{"the classic folder first", {kFlatpak, ".thunderbird"}, {}, ".thunderbird/"},
        DataDirCase{"a folder without profiles.ini does not count",
                    {kFlatpak},
                    {".thunderbird", kSnap},
                    kFlatpak + "/"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace tx
