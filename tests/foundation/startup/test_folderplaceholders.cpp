/*
 * Checks two start-up helpers. The first is placeholder expansion in path text, run after
 * InitProgram has set the program folder and after the environment variables it reads have been
 * set or removed. The second is the version text built from a version string.
 */
#include "foundation/FileVersionInfo.h"
#include "foundation/FolderPlaceholders.h"
#include "foundation/InitProg.h"
#include "platform/KnownFolders.h"
#include "platform/UserInfo.h"
#include "tests/foundation/startup/StartupFixture.h"

namespace tx {
namespace {

class FolderPlaceholdersTest : public test::StartupTest {};

TEST_F(FolderPlaceholdersTest, ReplacesEveryFolderName) {
    // InitProgram runs first so that %progpath% has a folder: %progpath%/x becomes home/prog/bin/x
    // with a single slash, although ProgramDir() already ends in one.
    InitProgram({"Mailvor", {}, "Tresorix6/", "Tresorix.cfg", {}, ProgramDir()});
    std::string home = FHome.Path().string();
    ::setenv("XDG_DATA_DIRS", "/opt/share/:/usr/share", 1);
    ::unsetenv("PUBLIC");
    ::unsetenv("ALLUSERSPROFILE");
    ::setenv("ProgramW6432", "/opt/programs/", 1);
    struct Case {
        const char* text;
        std::string expanded;
    };
    // Placeholder names match without regard to case. Names with no folder behind them
    // (%favorites%, %public% with PUBLIC and ALLUSERSPROFILE unset, %user%, %computer%) expand to
    // nothing, and an unknown name or a lone percent sign stays as written. %programdata% takes
    // the first XDG_DATA_DIRS entry, so /opt/share/ gives /opt/share.
    const Case cases[] = {
        {"%perspath%/Backup", home + "/Backup"},
        {"%APPPATH%|%appdata%", home + "/.config|" + home + "/.config"},
        {"%profile%%userprofile%", home + home},
        {"%desktop%", home + "/Desktop"},
        {"[%favorites%]", "[]"},
        {"%progfiles%", KnownFolder(kfProgramFiles)},
        {"%progpath%/x", home + "/prog/bin/x"},
        {"%username%@%computername%", UserName() + "@" + ComputerName()},
        {"a%user%b%computer%c", "abc"},
        {"%localappdata%", home + "/.local/share"},
        {"%programdata%|%allusersprofile%", "/opt/share|/opt/share"},
        {"[%public%]", "[]"},
        {"%programfiles%", "/opt/programs"},
        {"%commonprogramfiles%", KnownFolder(kfProgramFiles)},
        {"%unknown% 100%", "%unknown% 100%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPathPlaceholders(c.text), c.expanded) << c.text;
}

TEST(FileVersionInfo, BuiltInIdentity) {
    // The program name is set straight in StartupValues without InitProgram, and
    // GetFileVersionInfo reports it as the internal name.
    StartupValues().ProgramName = "Mailvor";
    TFileVersionInfo info = GetFileVersionInfo();
    EXPECT_EQ(info.InternalName, "Mailvor");
    EXPECT_FALSE(info.Version.empty());
    EXPECT_EQ(VersionText("4.7.5.0"), "Version 4.7.5");
    EXPECT_EQ(VersionText("6.0"), "Version 6.0");
    EXPECT_EQ(VersionText("6.1.2"), "Version 6.1.2");
}

} // namespace
} // namespace tx
