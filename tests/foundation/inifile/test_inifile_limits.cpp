/*
 * Checks how the INI store behaves at its size limits and which mode bits it leaves on the files
 * it rewrites. Sections builds files of numbered sections. A file over kIniMaxSections or
 * kIniMaxFileBytes must load nothing, report a reason in LoadError, refuse to write and stay as it
 * was. The mode tests rewrite job files under a umask of 022 and compare the resulting permission
 * bits.
 */
#include "foundation/IniFileUtils.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Section i is [Dir<i>] with the single key Source=/s<i>, so count sections are named Dir0 to
// Dir<count-1>.
std::string Sections(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "[Dir" + std::to_string(i) + "]\nSource=/s" + std::to_string(i) + "\n";
    return text;
}

TEST(IniLimits, ManySectionsLoadInOrderAndByName) {
    TempDir dir;
    std::string path = dir.File("big.buj");
    WriteBytes(path, Sections(kIniMaxSections));
    auto ini = TUnicodeIniFile::CreateForRead(path);
    EXPECT_EQ(ini.LoadError(), "");
    auto names = ini.ReadSections();
    ASSERT_EQ(names.size(), kIniMaxSections);
    EXPECT_EQ(names.front(), "Dir0");
    // All kIniMaxSections sections load without error; the last is Dir99999, and names at the end
    // and in the middle are found in other letter case.
    EXPECT_EQ(names.back(), "Dir99999");
    EXPECT_EQ(ini.ReadString("DIR99999", "source", ""), "/s99999");
    EXPECT_EQ(ini.ReadString("dir50000", "SOURCE", ""), "/s50000");
}

TEST(IniLimits, IndexFollowsEditsAndKeepsFirstOfRepeatedKeys) {
    TMemIniFile ini;
    // The sections A and a both hold k, and the first one, 1, wins even over K=2 in the same
    // section. Deleting it uncovers K=2, EraseSection removes both spellings of the section, and a
    // section written later is appended and found in other case.
    ini.SetText("[A]\nk=1\nK=2\n[B]\nx=1\n[a]\nk=3\n");
    EXPECT_EQ(ini.ReadString("a", "K", ""), "1");
    ini.DeleteKey("A", "k");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("b", "X", ""), "1");
    ini.WriteString("c", "y", "5");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "c"}));
    EXPECT_EQ(ini.ReadString("C", "Y", ""), "5");
}

std::string TooManySections() {
    return Sections(kIniMaxSections + 1);
}

std::string TooManyBytes() {
    // A value of kIniMaxFileBytes bytes plus the header puts the file past the byte limit.
    return "[Dir0]\nk=" + std::string(kIniMaxFileBytes, 'x') + "\n";
}

struct OverLimit {
    const char* name;
    // Builds the file text when called; the test calls it when it runs.
    std::string (*text)();
    const char* error;
    friend std::ostream& operator<<(std::ostream& out, const OverLimit& c) { return out << c.name; }
};

class IniOverLimit : public testing::TestWithParam<OverLimit> {};

// A file over the limits is not loaded, says why, and is never written over.
TEST_P(IniOverLimit, GivesReasonAndKeepsTheFile) {
    TempDir dir;
    std::string path = dir.File("huge.buj");
    const std::string text = GetParam().text();
    WriteBytes(path, text);
    {
        // The writer loads nothing from an oversized file, so Dir0 is absent, and UpdateFile
        // throws. The byte comparison after the scope checks that the destructor does not write
        // either.
        auto ini = TUnicodeIniFile::CreateForWrite(path);
        EXPECT_EQ(ini.LoadError(), GetParam().error);
        EXPECT_FALSE(ini.SectionExists("Dir0"));
        ini.WriteString("Global", "BackupCount", "2");
        EXPECT_THROW(ini.UpdateFile(), EWriteError);
    }
    EXPECT_EQ(ReadBytes(path), text);
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniOverLimit,
                         testing::Values(OverLimit{"sections", TooManySections,
                                                   "The file holds more than 100000 sections"},
                                         OverLimit{"bytes", TooManyBytes,
                                                   "The file is larger than 16 MiB"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* name;
    mode_t before; // 0: no file yet
    mode_t after;
};

class IniFileMode : public testing::TestWithParam<ModeCase> {};

// Job files hold passwords: the suite's store leaves them to their owner.
TEST_P(IniFileMode, OnlyTheOwnerMayRead) {
    TempDir dir;
    std::string path = dir.File("job.buj");
    if (GetParam().before != 0) {
        WriteBytes(path, "[Global]\nk=1\n");
        ::chmod(path.c_str(), GetParam().before);
    }
    ::umask(022);
    // The expected modes keep the owner's bits and clear every group and other bit, so 0755
    // becomes 0700, 0400 stays 0400 and a new file gets 0600.
    auto ini = TUnicodeIniFile::CreateForWrite(path);
    ini.WriteString("Global", "Password", "secret");
    ini.UpdateFile();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniFileMode,
                         testing::Values(ModeCase{"new", 0, 0600}, ModeCase{"open", 0644, 0600},
                                         ModeCase{"group", 0640, 0600},
                                         ModeCase{"stricter", 0400, 0400},
                                         ModeCase{"executable", 0755, 0700}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tx
