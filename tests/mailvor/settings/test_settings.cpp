/*
 * Tests how TMailvorSettings reads and writes its INI keys. Text goes through an in-memory
 * TMemIniFile, and files go through TUnicodeIniFile. The tests cover the defaults from an
 * unreadable file, a full round trip through a file on disk, the limits placed on WaitTime and
 * StatusWindow, and the rule that a window position is kept only as a whole.
 */
#include "mailvor/MailvorSettings.h"

#include "foundation/IniFileUtils.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

// Fills a TMemIniFile from the given text and runs Read on fresh settings, so each case starts
// from the default values.
TMailvorSettings ReadFrom(const std::string& text) {
    TMemIniFile ini;
    ini.SetText(text);
    TMailvorSettings settings;
    settings.Read(ini);
    return settings;
}

// The parameter picks the case: false leaves Mailvor.ini missing, and true puts a directory at
// that path.
class UnreadableSettings : public testing::TestWithParam<bool> {};

// A missing file, or a folder where the file belongs, reads as empty.
TEST_P(UnreadableSettings, GiveDefaults) {
    test::TempDir dir;
    if (GetParam())
        std::filesystem::create_directory(dir.File("Mailvor.ini"));
    TMailvorSettings settings;
    settings.Read(TUnicodeIniFile::CreateForRead(dir.File("Mailvor.ini")));
    // A position of zero in both fields counts as no saved position.
    EXPECT_FALSE(settings.Top || settings.Left);
    EXPECT_EQ(settings.BackupDirectory, "");
    EXPECT_TRUE(settings.BackupCalendar);
    EXPECT_EQ(settings.WaitTime, 5);
    EXPECT_EQ(settings.StatusWindow, 1);
    EXPECT_EQ(settings.ExcludedFiles, "parent.lock,global-messages-db.sqlite");
    EXPECT_EQ(settings.ExcludedTypes, "SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK");
}

INSTANTIATE_TEST_SUITE_P(MissingOrFolder, UnreadableSettings, testing::Bool());

TEST(MailvorSettings, RoundTripThroughTheSettingsFile) {
    test::TempDir dir;
    TMailvorSettings written;
    written.Top = -20; // a second monitor left of or above the first
    written.Left = 1700;
    written.BackupDirectory = "/media/usb/%date%";
    written.MailProfile = "J\xC3\xBCrgen";
    written.BackupCalendar = false;
    written.WaitTime = 99;
    written.StatusWindow = 4;
    written.ExcludedFiles = "";
    written.ExcludedTypes = "BAK";
    {
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(dir.File("Mailvor.ini"));
        written.Write(ini);
    }
    TMailvorSettings read;
    read.Read(TUnicodeIniFile::CreateForRead(dir.File("Mailvor.ini")));
    EXPECT_EQ(read.Top, written.Top);
    EXPECT_EQ(read.Left, written.Left);
    EXPECT_EQ(read.BackupDirectory, written.BackupDirectory);
    EXPECT_EQ(read.MailProfile, written.MailProfile);
    EXPECT_EQ(read.BackupCalendar, false);
    EXPECT_EQ(read.WaitTime, 99);
    EXPECT_EQ(read.StatusWindow, 4);
    EXPECT_EQ(read.ExcludedFiles, "");
    EXPECT_EQ(read.ExcludedTypes, "BAK");
}

TEST(MailvorSettings, ValuesOutOfRangeAreBroughtIntoIt) {
    struct Case {
        std::string Config;
        int WaitTime;
        int StatusWindow;
    };
    // Worked limits: WaitTime 0 becomes 1 and 500 becomes 99. Text that is not a number keeps the
    // default of 5, and the hex text 0x0A is read as 10. StatusWindow 5, -1 and x all give 1,
    // while 3 stays 3.
    for (const Case& c :
         {Case{"WaitTime=0\nStatusWindow=5", 1, 1}, Case{"WaitTime=500\nStatusWindow=-1", 99, 1},
          Case{"WaitTime=abc\nStatusWindow=x", 5, 1},
          Case{"WaitTime=0x0A\nStatusWindow=3", 10, 3}}) {
        TMailvorSettings settings = ReadFrom("[Config]\n" + c.Config + "\n");
        EXPECT_EQ(settings.WaitTime, c.WaitTime) << c.Config;
        EXPECT_EQ(settings.StatusWindow, c.StatusWindow) << c.Config;
    }
}

// When Left is not a number it stays zero. With Top set and Left zero, Write leaves out both keys.
TEST(MailvorSettings, PositionNeedsBothNumbers) {
    EXPECT_FALSE(ReadFrom("[Config]\nTop=10\nLeft=x\n").Left);
    TMailvorSettings settings = ReadFrom("[Config]\nTop=10\n");
    EXPECT_EQ(settings.Top, 10);
    TMemIniFile ini;
    settings.Write(ini);
    EXPECT_FALSE(ini.ValueExists("Config", "Top"));
    EXPECT_FALSE(ini.ValueExists("Config", "Left"));
}

} // namespace
} // namespace tx
