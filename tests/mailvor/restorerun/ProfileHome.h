#pragma once
// A home folder with Thunderbird's data folder holding three profile entries (one whose
// folder is gone), a backup of the default profile, a stand-in engine and a list of
// running programs.

#include "foundation/IniFileUtils.h"
#include "mailvor/ProfileAction.h"
#include "tests/common/TempHome.h"
#include "tests/mailvor/FakeEngine.h"
#include "tests/mailvor/MailvorFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx::test {

class ProfileHomeTest : public testing::Test {
protected:
    static constexpr const char* kKey = "default-release";

    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(FHome.Below("mail/work"));
        fs::create_directories(FHome.Below("jobs"));
        WriteBytes(FHome.Below("mail/work/prefs.js"), "work\n");
        WriteFile(".thunderbird/Profiles/k2.default-release/prefs.js", "user_pref();\n");
        WriteFile(".thunderbird/Profiles/k2.default-release/Mail/Local Folders/Inbox", "mail\n");
        WriteBytes(FHome.Below(".thunderbird/profiles.ini"), ProfilesIni());
        WriteBytes(FHome.Below(".thunderbird/installs.ini"),
                   "[ABC]\nDefault=Profiles/k2.default-release\nLocked=1\n");
        ASSERT_TRUE(FProfiles.ScanProfiles());
        FSettings.MailProfile = kKey;
        FSettings.MailDir = FProfiles.ProfileList().GetFullPath(kKey);
        FSettings.RealDir = FHome.Below("backup/Mail");
        FSettings.DriveId = "Drv?";
        SetRunning({"bash", "/usr/bin/python3"});
    }

    // profiles.ini with line feeds, as Thunderbird on Linux writes it, but with one name in
    // Windows-1252 (as another program may have left it): the file is not valid UTF-8.
    std::string ProfilesIni() const {
        return "[General]\nStartWithLastProfile=1\n\n"
               "[Profile0]\nName=ghost\nIsRelative=1\nPath=Profiles/gone.ghost\n\n"
               "[Profile1]\nName=J\xFCrgen\nIsRelative=0\nPath=" +
               FHome.Below("mail/work") +
               "\n\n"
               "[Profile2]\nName=default-release\nIsRelative=1\n"
               "Path=Profiles/k2.default-release\nDefault=1\n\n"
               "[InstallABC]\nDefault=Profiles/k2.default-release\nLocked=1\n\n";
    }
    std::string ProfilesIniBytes() const {
        return ReadBytes(FHome.Below(".thunderbird/profiles.ini"));
    }

    void WriteFile(const std::string& relPath, const std::string& bytes) const {
        std::filesystem::path file = FHome.Below(relPath);
        std::filesystem::create_directories(file.parent_path());
        WriteBytes(file.string(), bytes);
    }
    // The profile's copy in the backup folder, and "bu-profiles.ini" naming 'storedPath'.
    std::string CopyFolder() const { return FHome.Below("backup/Mail/Drv") + FSettings.MailDir; }
    void WriteBackup(const std::string& prefsName, const std::string& storedPath) const {
        std::filesystem::create_directories(CopyFolder());
        WriteBytes(CopyFolder() + "/" + prefsName, "x");
        WriteBytes(FHome.Below("backup/Mail/bu-profiles.ini"),
                   "[default-release]\r\nPath=" + storedPath + "\r\n");
    }

    // The programs in the list of running programs, by the first word of their command line.
    void SetRunning(const std::vector<std::string>& programs) const {
        std::filesystem::remove_all(FAction.ProcDir);
        int pid = 100;
        for (const std::string& program : programs) {
            std::string dir = FAction.ProcDir + "/" + std::to_string(pid++);
            std::filesystem::create_directories(dir);
            WriteBytes(dir + "/cmdline", program + std::string("\0-P\0", 4));
        }
    }

    TIniValues RestoreSection() const {
        return TUnicodeIniFile::CreateForRead(FAction.JobFile).ReadSectionValues("Restore");
    }
    std::string RestoreValue(const char* key) const {
        return TUnicodeIniFile::CreateForRead(FAction.JobFile).ReadString("Restore", key, "?");
    }

    TempHome FHome;
    TThunderbirdProfiles FProfiles{FHome.Below(".thunderbird/")};
    TBackupSettings FSettings;
    TMailvorOptions FOptions;
    FakeEngine FEngine{FHome};
    ScriptedMailvorPrompts FPrompts;
    TProfileAction FAction{FProfiles,      FSettings,
                           FOptions,       FHome.Below("jobs/mv-default-release.rsj"),
                           FEngine.Path(), FHome.Below("proc")};
};

} // namespace tx::test
