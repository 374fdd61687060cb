/*
 * Tests how TSettingsFolders works out the settings folder, the engine and program ini files, the
 * job folder and the engine log folder. It also tests how an older program ini is copied to a
 * settings folder beside the program. Each Resolve call builds a fresh object whose drive check is
 * replaced by a fixed answer, so the USB case needs no real drive. The standard case also checks
 * that the results land in Startup().
 */
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/SettingsFolders.h"
#include "platform/KnownFolders.h"
#include "tests/foundation/startup/StartupFixture.h"

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class SettingsFoldersTest : public test::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // The expected folder and file names (Tresorix6/, Mailvor.ini) come from the start-up
        // values set here, so InitProgram must run before any Resolve.
        InitProgram({"Mailvor", {}, "Tresorix6/", "Tresorix.cfg", {}, ProgramDir()});
    }

    TSettingsFolders Resolve(TSettingsOptions options, bool onUsb = false) {
        // The callback receives a path and answers onUsb whatever that path is.
        TSettingsFolders folders([onUsb](const std::string&) { return onUsb; });
        folders.Resolve(options);
        return folders;
    }
};

TEST_F(SettingsFoldersTest, StandardFolders) {
    TSettingsFolders folders = Resolve({});
    EXPECT_EQ(folders.AppPath, AppData());
    EXPECT_EQ(folders.UserPath, Home());
    EXPECT_EQ(folders.ProgPath, KnownFolder(kfProgramFiles) + "/");
    EXPECT_EQ(folders.SettingsDir, AppData());
    // Resolve creates the settings folder when it is absent.
    EXPECT_TRUE(fs::is_directory(AppData()));
    EXPECT_EQ(folders.EngineIni, AppData() + "Tresorix.ini");
    EXPECT_EQ(folders.IniName, AppData() + "Mailvor.ini");
    EXPECT_EQ(folders.JobDir, Home() + "Tresorix/");
    // No engine ini exists yet, so no engine log folder is known.
    EXPECT_EQ(folders.EngineLogDir, "");
    EXPECT_EQ(Startup().SettingsDir, AppData());
    EXPECT_EQ(Startup().EngineIni, AppData() + "Tresorix.ini");
    EXPECT_EQ(Startup().JobDir, Home() + "Tresorix/");
}

TEST_F(SettingsFoldersTest, ProgramOnAUsbDriveKeepsItsSettingsBesideItself) {
    // On a removable drive the settings folder and both ini files move into the program folder.
    TSettingsFolders folders = Resolve({}, true);
    EXPECT_EQ(folders.SettingsDir, ProgramDir());
    EXPECT_EQ(folders.EngineIni, ProgramDir() + "Tresorix.ini");
    EXPECT_EQ(folders.IniName, ProgramDir() + "Mailvor.ini");
}

TEST_F(SettingsFoldersTest, UncreatableSettingsFolderFallsBackToTheStandardFolder) {
    // A plain file stands where XDG_CONFIG_HOME points, so Tresorix6 cannot be created below it.
    // SettingsDir and IniName still name that path rather than the program folder.
    WriteBytes(Home() + "config-file", "");
    ::setenv("XDG_CONFIG_HOME", (Home() + "config-file").c_str(), 1);
    TSettingsFolders folders = Resolve({});
    EXPECT_EQ(folders.SettingsDir, Home() + "config-file/Tresorix6/");
    EXPECT_EQ(folders.IniName, Home() + "config-file/Tresorix6/Mailvor.ini");
}

TEST_F(SettingsFoldersTest, IniOption) {
    struct Case {
        const char* value;
        std::string iniName; // "A/" the settings folder, "C/" the current folder, "H/" home
    };
    // For absolute values, a trailing slash or a name without extension is a folder for
    // Mailvor.ini, while an extension names the file. Bare names go to the settings folder and get
    // .ini only without an extension. Relative paths start at the current folder and get .ini
    // unless they already end in it in any case, so sub/mine.txt gives sub/mine.txt.ini. ../up/x
    // from work/ resolves to home/up/x.ini.
    const Case cases[] = {
        {"/d/set/mine", "/d/set/mine/Mailvor.ini"},
        {"/d/set/", "/d/set/Mailvor.ini"},
        {"/d/set/x.conf", "/d/set/x.conf"},
        {"mine", "A/mine.ini"},
        {"mine.conf", "A/mine.conf"},
        {"sub/mine", "C/sub/mine.ini"},
        {"sub/mine.INI", "C/sub/mine.INI"},
        {"sub/mine.txt", "C/sub/mine.txt.ini"},
        {"../up/x", "H/up/x.ini"},
        {"%PROFILE%/x.ini", "H/x.ini"},
        {"%perspath%", "H/Mailvor.ini"},
        {"", "A/Mailvor.ini"},
    };
    for (const auto& c : cases) {
        std::string expected = c.iniName;
        if (expected[0] != '/')
            expected = (expected[0] == 'A'   ? AppData()
                        : expected[0] == 'C' ? Cwd()
                                             : Home()) +
                       expected.substr(2);
        EXPECT_EQ(Resolve({c.value, std::nullopt}).IniName, expected) << c.value;
    }
}

TEST_F(SettingsFoldersTest, MigratesTheStandardOrThePreviousVersionsFile) {
    fs::create_directories(AppData());
    fs::create_directories(Home() + ".config/Tresorix5");
    // At first only the previous version's Tresorix5 file exists, so the copy beside the program
    // takes its content.
    WriteBytes(Home() + ".config/Tresorix5/Mailvor.ini", "[Config]\nFrom=5\n");
    // On a removable drive the program ini is looked for and created here.
    std::string onStick = ProgramDir() + "Mailvor.ini";

    Resolve({}, true);
    EXPECT_EQ(ReadBytes(onStick), "[Config]\nFrom=5\n") << "previous version's file";

    // The standard file now exists too, but a copy already beside the program is not replaced.
    WriteBytes(AppData() + "Mailvor.ini", "[Config]\nFrom=6\n");
    Resolve({}, true);
    EXPECT_EQ(ReadBytes(onStick), "[Config]\nFrom=5\n") << "an existing file stays";

    fs::remove(onStick);
    // With that copy removed, the standard Tresorix6 file is preferred over the Tresorix5 one.
    Resolve({}, true);
    EXPECT_EQ(ReadBytes(onStick), "[Config]\nFrom=6\n") << "standard file first";

    fs::remove(onStick);
    // With an ini option nothing is copied, neither to the default name nor to the option's
    // mine.ini.
    Resolve({"mine", std::nullopt}, true);
    EXPECT_FALSE(fs::exists(onStick)) << "no migration with the ini option";
    EXPECT_FALSE(fs::exists(ProgramDir() + "mine.ini"));

    fs::remove(AppData() + "Mailvor.ini");
    // Off the drive the settings folder is the standard folder itself, so the Tresorix5 file is
    // not copied into it.
    Resolve({});
    EXPECT_FALSE(fs::exists(AppData() + "Mailvor.ini"))
        << "the standard file itself is never migrated";
}

TEST_F(SettingsFoldersTest, JobFolder) {
    fs::create_directories(Home() + "jobs");
    fs::create_directories(Cwd() + "local");
    fs::create_directories(Home() + "engine-jobs");
    // A job folder option counts only when it names an existing folder, after placeholder
    // expansion and relative to the current folder. A missing or empty one gives home/Tresorix/,
    // and a trailing slash is added in each case.
    EXPECT_EQ(Resolve({std::nullopt, "%profile%/jobs"}).JobDir, Home() + "jobs/");
    EXPECT_EQ(Resolve({std::nullopt, "local"}).JobDir, Cwd() + "local/");
    EXPECT_EQ(Resolve({std::nullopt, "missing"}).JobDir, Home() + "Tresorix/");
    EXPECT_EQ(Resolve({std::nullopt, ""}).JobDir, Home() + "Tresorix/");

    fs::create_directories(AppData());
    auto engine = TUnicodeIniFile::CreateForWrite(AppData() + "Tresorix.ini");
    // JobDir and ProtDir in the Config section of the engine's Tresorix.ini set the job and engine
    // log folders when no option is given. The slash-less engine-jobs comes back as engine-jobs/.
    engine.WriteString("Config", "JobDir", Home() + "engine-jobs");
    engine.WriteString("Config", "ProtDir", Home() + "logs/");
    engine.UpdateFile();
    TSettingsFolders folders = Resolve({});
    EXPECT_EQ(folders.JobDir, Home() + "engine-jobs/");
    EXPECT_EQ(folders.EngineLogDir, Home() + "logs/");
    EXPECT_EQ(Startup().EngineLogDir, Home() + "logs/");
    // A job folder option leaves the engine log folder from Tresorix.ini in place.
    EXPECT_EQ(Resolve({std::nullopt, "%profile%/jobs"}).EngineLogDir, Home() + "logs/");

    engine.WriteString("Config", "JobDir", Home() + "gone");
    engine.UpdateFile();
    // An engine job folder that does not exist is dropped, the same as an absent one.
    EXPECT_EQ(Resolve({}).JobDir, Home() + "Tresorix/");
}

} // namespace
} // namespace tx
