/*
 * Tests the pieces of the restore and then RestoreProfile as a whole. FindStorageForm reads the
 * copy's storage form from the name of its prefs file, and IsProgramRunning scans a folder laid
 * out like /proc. RestoreProfile finds the copy through bu-profiles.ini (or a folder the user
 * picks) and offers a choice between the profile's folder and another one. It then writes the
 * job's Restore section and runs the engine with it. profiles.ini and installs.ini change only
 * when another folder becomes the profile, and only after the engine succeeds. Scripted prompts
 * answer every question; a missing answer counts as a cancel.
 */
#include "formats/PasswordText.h"
#include "mailvor/ProfileStorage.h"
#include "tests/mailvor/restorerun/ProfileHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ProfileHomeTest;
using test::TempDir;
using Answer = test::ScriptedMailvorPrompts::TAnswer;

// The end of the caption shown when the chosen target folder already holds files.
const std::string kNotEmpty = "\" is not empty!";

// Only the exact lowercase prefs.js names count. A zip name wins over gz, gz wins over plain, and
// .gze counts as gzip. Other cases of the name, other suffixes, other zips and an empty folder
// give sfNone.
TEST(FindStorageForm, PrefsFileTellsTheForm) {
    const struct {
        std::vector<std::string> files;
        TStorageForm form;
    } cases[] = {
        {{"prefs.js.zip", "prefs.js.gz"}, sfZip},
        {{"prefs.js.gz", "prefs.js"}, sfGzip},
        {{"prefs.js.gze"}, sfGzip},
        {{"prefs.js"}, sfPlain},
        {{"PREFS.JS", "prefs.jsx", "other.zip"}, sfNone},
        {{}, sfNone},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const std::string& name : c.files)
            test::WriteBytes(dir.File(name), "x");
        EXPECT_EQ(FindStorageForm(dir.Path().string()), c.form) << c.files.size();
    }
}

TEST(IsProgramRunning, ComparesProgramNamesWithoutCase) {
    TempDir proc;
    fs::create_directories(proc.Path() / "7");
    // The explicit length 23 keeps the embedded NULs: 19 bytes of path, a NUL, "-P" and a NUL.
    test::WriteBytes(proc.File("7/cmdline"), std::string("/opt/tb/Thunderbird\0-P\0", 23));
    // A folder without a cmdline file, like "self", must be skipped without failing the scan.
    fs::create_directories(proc.Path() / "self");
    EXPECT_TRUE(IsProgramRunning("thunderbird", proc.Path().string()));
    EXPECT_TRUE(IsThunderbirdRunning(proc.Path().string()));
    // The base name is compared as a whole, ignoring case and the folders before it, so a partial
    // match like "bird" does not count.
    EXPECT_FALSE(IsProgramRunning("bird", proc.Path().string()));
}

class RestoreProfileTest : public ProfileHomeTest {};

TEST_F(RestoreProfileTest, IntoTheProfileFolderFromZipCopies) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    const std::string before = ProfilesIniBytes();
    // Button 1 is "Continue" in the profile's own folder. With no answer for the option, it keeps
    // its default, which gives ClearDest=1 below.
    FPrompts.Choices = {{1, std::nullopt}};
    EXPECT_TRUE(RestoreProfile(FAction, FPrompts));

    // The choice is the only prompt: bu-profiles.ini names the current folder, so no question
    // comes first.
    ASSERT_EQ(FPrompts.Log.size(), 1u);
    const TChoice& choice = FPrompts.Offered[0];
    EXPECT_EQ(choice.Title, "Restore mail data from: " + FHome.Below("backup/Mail/"));
    EXPECT_EQ(choice.Caption, "Restoring mail data to \"" + FSettings.MailDir +
                                  "\" will overwrite all existing mails of profile \"Default "
                                  "user\"!");
    EXPECT_EQ(choice.Buttons, (std::vector<std::string>{"Other directory", "Continue"}));
    EXPECT_EQ(choice.Option, "Clear mail profile completely prior to restoring");
    EXPECT_EQ(choice.Focus, 1);
    EXPECT_EQ(RestoreValue("Source"), CopyFolder());
    EXPECT_EQ(RestoreValue("DestDir"), FSettings.MailDir);
    // With the zip copies of this backup, the job's UnCompress value is "3".
    EXPECT_EQ(RestoreValue("UnCompress"), "3");
    EXPECT_EQ(RestoreValue("ClearDest"), "1");
    EXPECT_EQ(FEngine.Arguments(),
              (std::vector<std::string>{FAction.JobFile, "/hide", "/prompt:wait", "/restore"}));
    // A restore into the profile's own folder leaves profiles.ini and the settings untouched.
    EXPECT_EQ(ProfilesIniBytes(), before);
    EXPECT_FALSE(FAction.Changed);
}

// An encrypted copy needs its password: with no fixed one the user is asked for it, and
// the job carries it as a password text.
TEST_F(RestoreProfileTest, StorageFormAndPasswordOfTheCopy) {
    const struct {
        const char* prefs;
        const char* unCompress;
        bool encrypted;
    } cases[] = {
        {"prefs.js.gz", "1", false},
        {"prefs.js.gze", "1", true},
        {"prefs.js", "0", false},
        {"prefs.js.enc", "0", true},
    };
    for (const auto& c : cases) {
        // The backup is rebuilt for each case because zip beats gz and gz beats plain, so a prefs
        // file left from an earlier case could decide the form.
        fs::remove_all(FHome.Below("backup"));
        WriteBackup(c.prefs, FSettings.MailDir);
        test::ScriptedMailvorPrompts prompts;
        // "Continue" with the clear option unchecked, which gives ClearDest 0 in every case.
        prompts.Choices = {{1, false}};
        if (c.encrypted)
            prompts.Passwords = {"secret"};
        EXPECT_TRUE(RestoreProfile(FAction, prompts)) << c.prefs;
        // A password is queued only for the encrypted copies, and the restore must consume it.
        EXPECT_TRUE(prompts.Passwords.empty()) << c.prefs;
        EXPECT_EQ(RestoreValue("UnCompress"), c.unCompress) << c.prefs;
        EXPECT_EQ(RestoreValue("ClearDest"), "0");
        // The job stores the password as a password text, which must decrypt with BuildTextKey to
        // the given answer, or to an empty text when the copy is not encrypted.
        EXPECT_EQ(DecryptPasswordText(BuildTextKey(), RestoreValue("Password")),
                  c.encrypted ? "secret" : "")
            << c.prefs;
    }
}

TEST_F(RestoreProfileTest, ChangedConfigurationLooksUnderTheCurrentFolder) {
    // A stored path other than the current folder means the configuration changed since the
    // backup.
    WriteBackup("prefs.js.gz", "/old/place/of/the/profile");
    FPrompts.YesNo = {false};
    // Answering no stops before any job is written or the engine runs.
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    EXPECT_FALSE(fs::exists(FAction.JobFile));
    EXPECT_FALSE(FEngine.Ran());
    EXPECT_EQ(FPrompts.Log, std::vector<std::string>{
                                "ask: Thunderbird configuration was changed since last backup!"
                                "\r\nRestore data of profile \"Default user\" anyway?"});

    FPrompts.YesNo = {true};
    FPrompts.Choices = {{1, std::nullopt}};
    EXPECT_TRUE(RestoreProfile(FAction, FPrompts));
    // Answering yes, the copy is still looked up under the current profile folder, not under the
    // stored path.
    EXPECT_EQ(RestoreValue("Source"), CopyFolder());
}

// Without bu-profiles.ini the user is asked to pick the backup folder. An empty folder is rejected
// with an error, and the dialog opens again until a folder with Thunderbird data is chosen.
TEST_F(RestoreProfileTest, MissingBackupInformationAsksForTheFolder) {
    WriteBackup("prefs.js.gz", FSettings.MailDir);
    fs::remove(FHome.Below("backup/Mail/bu-profiles.ini"));
    const std::string empty = FHome.Below("backup/empty");
    fs::create_directories(empty);
    FPrompts.YesNo = {true};
    FPrompts.Folders = {empty, CopyFolder()};
    FPrompts.Choices = {{1, std::nullopt}};
    EXPECT_TRUE(RestoreProfile(FAction, FPrompts));

    EXPECT_EQ(FPrompts.Log, (std::vector<std::string>{
                                "ask: Could not find backup information for selected profile!\r\n"
                                "Select backup directory manually?",
                                "folder: Select directory from which to restore files",
                                "error: No Thunderbird data found in \"" + empty + "\"!",
                                "folder: Select directory from which to restore files",
                                "choose: " + FPrompts.Offered[0].Caption}));
    // The first dialog starts at the backup folder and the second at the folder chosen before.
    EXPECT_EQ(FPrompts.FolderStarts, (std::vector<std::string>{FHome.Below("backup/Mail"), empty}));
    EXPECT_EQ(RestoreValue("Source"), CopyFolder());
    // UnCompress 1 comes from the gz copy found in the manually chosen folder.
    EXPECT_EQ(RestoreValue("UnCompress"), "1");
}

// Each case stops at a different prompt: a no, a cancelled folder dialog, or a closed choice (-1).
// None may report an error, write the job or start the engine.
TEST_F(RestoreProfileTest, RefusalsAndCancelsChangeNothing) {
    const struct {
        const char* name;
        bool infoFile;
        bool copy;
        std::deque<bool> yesNo;
        std::deque<std::optional<std::string>> folders;
        std::deque<Answer> choices;
    } cases[] = {
        {"no backup information, no manual choice", false, true, {false}, {}, {}},
        {"manual choice cancelled", false, true, {true}, {std::nullopt}, {}},
        {"backup folder missing, no other folder", true, false, {false}, {}, {}},
        {"restore cancelled", true, true, {}, {}, {{-1, std::nullopt}}},
        {"other target cancelled", true, true, {}, {std::nullopt}, {{0, std::nullopt}}},
    };
    const std::string before = ProfilesIniBytes();
    for (const auto& c : cases) {
        // Each case starts from a fresh backup, and the flags then remove the info file or the
        // copy.
        fs::remove_all(FHome.Below("backup"));
        WriteBackup("prefs.js.zip", FSettings.MailDir);
        if (!c.infoFile)
            fs::remove(FHome.Below("backup/Mail/bu-profiles.ini"));
        if (!c.copy)
            fs::remove_all(CopyFolder());
        test::ScriptedMailvorPrompts prompts;
        prompts.YesNo = c.yesNo;
        prompts.Folders = c.folders;
        prompts.Choices = c.choices;
        EXPECT_FALSE(RestoreProfile(FAction, prompts)) << c.name;
        EXPECT_TRUE(prompts.Errors.empty()) << c.name;
        EXPECT_FALSE(fs::exists(FAction.JobFile)) << c.name;
        EXPECT_FALSE(FEngine.Ran()) << c.name;
    }
    // profiles.ini is checked once, after all the cases.
    EXPECT_EQ(ProfilesIniBytes(), before);
}

// The copy folder exists but has no prefs file, so the form is sfNone. The error names that
// folder, and the folder dialog offered afterwards is cancelled.
TEST_F(RestoreProfileTest, CopyWithoutThunderbirdDataIsRefused) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    fs::remove(CopyFolder() + "/prefs.js.zip");
    FPrompts.Folders = {std::nullopt};
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"No Thunderbird data found in \"" + CopyFolder() + "\"!"});
    EXPECT_FALSE(fs::exists(FAction.JobFile));
}

TEST_F(RestoreProfileTest, IntoAnotherFolderThatBecomesTheProfile) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    const std::string target = FHome.Below("restored");
    WriteFile("restored/old.txt", "old");
    // Button 0 chooses another folder. The target holds a file, so a second choice asks about
    // clearing it, and "Continue" with the option unchecked is the answer.
    FPrompts.Choices = {{0, std::nullopt}, {1, false}};
    FPrompts.Folders = {target};
    EXPECT_TRUE(RestoreProfile(FAction, FPrompts));

    EXPECT_EQ(FPrompts.Offered[1].Caption, "The selected directory \"" + target + kNotEmpty);
    EXPECT_EQ(FPrompts.Offered[1].Option, "Clear directory completely prior to restoring?");
    // The clear option starts checked, yet the focus sits on button 0.
    EXPECT_TRUE(FPrompts.Offered[1].Checked);
    EXPECT_EQ(FPrompts.Offered[1].Focus, 0);
    EXPECT_EQ(RestoreValue("DestDir"), target);
    EXPECT_EQ(RestoreValue("ClearDest"), "0");
    // The profile now lives in the chosen folder: the settings, the Changed flag and the list
    // follow it.
    EXPECT_EQ(FSettings.MailDir, target);
    EXPECT_TRUE(FAction.Changed);
    EXPECT_EQ(FProfiles.ProfileList().GetFullPath(kKey), target);

    // Only the profile's own section changed; the others keep their bytes (Windows-1252).
    std::string expected = ProfilesIni();
    // The expected file is the fixture's with only Profile2's relative path replaced by the
    // absolute target. Everything before [InstallABC], including the Windows-1252 name, must match
    // byte for byte.
    expected.replace(expected.find("IsRelative=1\nPath=Profiles/k2"),
                     std::string("IsRelative=1\nPath=Profiles/k2.default-release").size(),
                     "IsRelative=0\nPath=" + target);
    EXPECT_EQ(ProfilesIniBytes().substr(0, expected.find("[InstallABC]")),
              expected.substr(0, expected.find("[InstallABC]")));
    // Thunderbird opens the install's default: it follows the profile.
    EXPECT_NE(ProfilesIniBytes().find("[InstallABC]\nDefault=" + target + "\nLocked=1\n"),
              std::string::npos);
    // installs.ini is rewritten with the new default, followed by a blank line.
    EXPECT_EQ(test::ReadBytes(FHome.Below(".thunderbird/installs.ini")),
              "[ABC]\nDefault=" + target + "\nLocked=1\n\n");
}

TEST_F(RestoreProfileTest, EngineFailureLeavesTheProfileWhereItWas) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    const std::string before = ProfilesIniBytes();
    const std::string mailDir = FSettings.MailDir;
    // A nonzero exit code of the engine counts as a failure.
    FEngine.ExitWith(5);
    FPrompts.Choices = {{0, std::nullopt}};
    FPrompts.Folders = {FHome.Below("empty-target")};
    fs::create_directories(FHome.Below("empty-target"));
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"Error reported by Tresorix: The backup was aborted by the "
                                       "user or due to an error!"});
    // Nothing about the other folder is saved after the engine fails: profiles.ini, MailDir and
    // Changed stay as they were.
    EXPECT_EQ(ProfilesIniBytes(), before);
    EXPECT_EQ(FSettings.MailDir, mailDir);
    EXPECT_FALSE(FAction.Changed);
}

TEST_F(RestoreProfileTest, JobThatCannotBeWrittenStopsBeforeAnythingChanges) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    const std::string before = ProfilesIniBytes();
    // The folder no-jobs does not exist, so saving the job fails before the engine or profiles.ini
    // are touched.
    FAction.JobFile = FHome.Below("no-jobs/mv-default-release.rsj");
    FPrompts.Choices = {{0, std::nullopt}};
    FPrompts.Folders = {FHome.Below("empty-target")};
    fs::create_directories(FHome.Below("empty-target"));
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"Error saving task \"" + FAction.JobFile + "\"!"});
    EXPECT_FALSE(FEngine.Ran());
    EXPECT_EQ(ProfilesIniBytes(), before);
    EXPECT_FALSE(FAction.Changed);
}

TEST_F(RestoreProfileTest, TargetOverlappingTheBackupIsRefused) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    // Picking the backup copy itself as the target is refused with the same-folder message, and no
    // job file is written.
    FPrompts.Choices = {{0, std::nullopt}, {1, true}};
    FPrompts.Folders = {CopyFolder(), std::nullopt};
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    EXPECT_EQ(
        FPrompts.Errors,
        std::vector<std::string>{
            "The source directory is the same as the destination directory:\r\n" + CopyFolder()});
    EXPECT_FALSE(fs::exists(FAction.JobFile));
}

TEST_F(RestoreProfileTest, RunningThunderbirdStopsTheRestore) {
    WriteBackup("prefs.js.zip", FSettings.MailDir);
    SetRunning({"bash", "/usr/lib/thunderbird/thunderbird"});
    // "Continue" on the restore choice, then "Continue" on the close prompt while Thunderbird is
    // still listed, which gives the abort error.
    FPrompts.Choices = {{1, std::nullopt}, {0, std::nullopt}};
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    const TChoice& close = FPrompts.Offered[1];
    EXPECT_EQ(close.Title, "Backup and restore Thunderbird mail data");
    EXPECT_EQ(close.Caption, "Please close the running Thunderbird application\r\nand then click "
                             "\"Continue\" to start the restore!");
    EXPECT_EQ(close.Buttons, std::vector<std::string>{"Continue"});
    // The close prompt has one button and no focused one (-1).
    EXPECT_EQ(close.Focus, -1);
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"Thunderbird is still running - restore aborted!"});
    EXPECT_FALSE(FEngine.Ran());

    test::ScriptedMailvorPrompts cancelled;
    // Closing the close prompt (-1) instead ends the restore silently, without an error.
    cancelled.Choices = {{1, std::nullopt}, {-1, std::nullopt}};
    EXPECT_FALSE(RestoreProfile(FAction, cancelled));
    EXPECT_TRUE(cancelled.Errors.empty());
    EXPECT_FALSE(FEngine.Ran());
}

TEST_F(RestoreProfileTest, VanishedProfileIsReported) {
    // With the profile's folder gone, the restore stops at once with a "not found" error.
    fs::remove_all(FSettings.MailDir);
    FSettings.MailProfile = "default-release";
    EXPECT_FALSE(RestoreProfile(FAction, FPrompts));
    EXPECT_EQ(FPrompts.Errors, std::vector<std::string>{"Profile \"Default user\" not found!"});
}

} // namespace
} // namespace tx
