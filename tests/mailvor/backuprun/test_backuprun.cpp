/*
 * Tests the backup run against a fake engine. It covers how the status window's choice maps to
 * engine options, and the full RunBackup path: writing the job and the profile path list, then
 * starting the engine. It also covers the failures that stop a run before the engine starts, and
 * how a job's log name resolves. Each case checks RunBackup's result together with the errors the
 * prompts received.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mailvor/BackupRun.h"
#include "tests/common/TempDir.h"
#include "tests/common/Unprivileged.h"
#include "tests/mailvor/FakeEngine.h"
#include "tests/mailvor/MailvorFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;
using test::ScriptedMailvorPrompts;
using test::TempDir;
using test::WriteBytes;

// Choice 1 and the out-of-range 7 both give the delay prompt with the given seconds. Only the
// delay and error prompts carry a wait option, and onTop switches the status word.
TEST(StatusOptions, ChoicesGiveTheEngineOptions) {
    const struct {
        int choice;
        bool onTop;
        std::vector<std::string> options;
    } cases[] = {
        {0, false, {"prompt:wait", "status:normal", "hide", "force"}},
        {1, true, {"prompt:delay", "wait:9", "status:ontop", "hide", "force"}},
        {2, false, {"prompt:quiet", "status:normal", "hide", "force"}},
        {3, false, {"prompt:error", "wait:9", "status:normal", "hide", "force"}},
        {4, false, {"prompt:silent", "status:normal", "hide", "force"}},
        {7, false, {"prompt:delay", "wait:9", "status:normal", "hide", "force"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusOptions({c.choice, 9, c.onTop}, {}, false), c.options) << c.choice;

    // An unattended run takes the command line's choice and seconds.
    TMailvorOptions o;
    o.StatusPrompt = 2;
    o.WaitDelay = 20;
    // Unattended, the options' StatusPrompt 2 replaces the choice 0, and the quiet prompt carries
    // no wait option.
    EXPECT_EQ(StatusOptions({0, 9, false}, o, true),
              (std::vector<std::string>{"prompt:quiet", "status:normal", "hide", "force"}));
    o.StatusPrompt = 3;
    // With the error prompt the wait comes from WaitDelay, 20, not from the 9 in the first
    // argument.
    EXPECT_EQ(StatusOptions({0, 9, false}, o, true)[1], "wait:20");
}

class BackupRunTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(FDir.File("jobs"));
        fs::create_directories(FSettings.MailDir);
        WriteBytes(FSettings.MailDir + "/prefs.js", "user_pref();\n");
        FSettings.MailProfile = "default-release";
        // An unresolved version placeholder: with BackupCount 4 the run resolves it to the folder
        // backup/B1.
        FSettings.RealDir = FDir.File("backup/B%v#3%");
        // DestDir keeps the unresolved text, and that is what the job's Destination receives.
        FSettings.DestDir = FSettings.RealDir;
        FSettings.BackupCount = 4;
    }
    bool Run(bool unattended = false) {
        return RunBackup({FJob, FEngine.Path(), {}, unattended}, FSettings, FOptions, FPrompts);
    }
    std::string Destination(const std::string& path) const {
        return TUnicodeIniFile::CreateForRead(FJob).ReadString("Global", "Destination", path);
    }

    TempDir FDir;
    FakeEngine FEngine{FDir};
    TBackupSettings FSettings{.MailDir = FDir.File("home/.thunderbird/p1.default-release")};
    TMailvorOptions FOptions;
    ScriptedMailvorPrompts FPrompts;
    std::string FJob = FDir.File("jobs/mv-default-release.buj");
};

TEST_F(BackupRunTest, WritesJobAndProfilePathsThenRunsTheEngine) {
    fs::create_directories(FDir.File("backup/B1"));
    // An existing list holding another profile's entry, which the run must keep beside the new
    // one.
    WriteBytes(FDir.File("backup/B1/bu-profiles.ini"), "[other]\r\nPath=/elsewhere\r\n");

    EXPECT_TRUE(Run());
    EXPECT_TRUE(FPrompts.Errors.empty());
    // %v#3% with the counter 4 is the first of three versions.
    auto paths = TUnicodeIniFile::CreateForRead(FDir.File("backup/B1/bu-profiles.ini"));
    EXPECT_EQ(paths.ReadString("default-release", "Path", ""), FSettings.MailDir);
    EXPECT_EQ(paths.ReadString("other", "Path", ""), "/elsewhere");
    // The job keeps the placeholder, while the profile list went to the resolved folder.
    EXPECT_EQ(Destination(""), FSettings.DestDir);
    // The engine gets the job first, then /startapp:mailvor, then the status options with a
    // leading slash. Default options give the delay prompt with 5 seconds.
    EXPECT_EQ(FEngine.Arguments(),
              (std::vector<std::string>{FJob, "/startapp:mailvor", "/prompt:delay", "/wait:5",
                                        "/status:normal", "/hide", "/force"}));
}

TEST_F(BackupRunTest, UnattendedRunGoesToBackupdirQuietly) {
    // BuDir replaces the settings' destination, so the fixture's backup folder is never created.
    FOptions.BuDir = FDir.File("forced");
    FOptions.StatusPrompt = 2;
    FOptions.WaitDelay = 20;
    EXPECT_TRUE(Run(true));
    EXPECT_TRUE(fs::exists(FDir.File("forced/bu-profiles.ini")));
    EXPECT_FALSE(fs::exists(FDir.File("backup")));
    EXPECT_EQ(Destination(""), FOptions.BuDir);
    EXPECT_EQ(FEngine.Arguments(),
              (std::vector<std::string>{FJob, "/startapp:mailvor", "/prompt:quiet",
                                        "/status:normal", "/hide", "/force"}));
}

// Each case gets fresh prompts and must end with exactly one error, no job file, no engine start
// and no profile list in dest.
TEST_F(BackupRunTest, FailuresBeforeTheEngineStopTheRun) {
    WriteBytes(FDir.File("file"), "x");
    const struct {
        const char* name;
        std::string realDir;
        std::string job;
        std::string message;
    } cases[] = {
        {"empty destination", "", FJob, "Destination: No directory specified!"},
        {"destination below a file", FDir.File("file/sub"), FJob,
         "Could not create directory:\r\n\"" + FDir.File("file/sub") + "\""},
        {"missing medium", ":NoSuchLabel-7f3a:/Mail", FJob,
         "Could not create directory:\r\n\":NoSuchLabel-7f3a:/Mail\""},
        {"job not writable", FDir.File("dest"), FDir.File("nojobs/mv-x.buj"),
         "Error saving task \"" + FDir.File("nojobs/mv-x.buj") + "\"!"},
    };
    for (const auto& c : cases) {
        ScriptedMailvorPrompts prompts;
        FSettings.RealDir = c.realDir;
        EXPECT_FALSE(RunBackup({c.job, FEngine.Path(), {}, false}, FSettings, FOptions, prompts));
        EXPECT_EQ(prompts.Errors, std::vector<std::string>{c.message}) << c.name;
        EXPECT_FALSE(fs::exists(c.job)) << c.name;
        EXPECT_FALSE(FEngine.Ran()) << c.name;
        EXPECT_FALSE(fs::exists(FDir.File("dest/bu-profiles.ini"))) << c.name;
    }
}

TEST_F(BackupRunTest, EngineFailureIsReported) {
    // Exit code 4 from the engine is reported as a backup error, and the profile's files are left
    // untouched.
    FEngine.ExitWith(4);
    EXPECT_FALSE(Run());
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"Error reported by Tresorix: Errors during backup!"});
    EXPECT_TRUE(fs::exists(FSettings.MailDir + "/prefs.js"));

    ScriptedMailvorPrompts prompts;
    EXPECT_FALSE(
        RunBackup({FJob, FDir.File("no-engine"), {}, false}, FSettings, FOptions, prompts));
    ASSERT_EQ(prompts.Errors.size(), 1u);
    // rfind at position 0 checks only that the message starts with this text.
    EXPECT_EQ(prompts.Errors[0].rfind("Error on starting Tresorix: ", 0), 0u);
}

// A read-only destination keeps the profile list from being written. That is shown as one error,
// yet RunBackup still succeeds and the engine runs.
TEST_F(BackupRunTest, UnwritableProfilePathsAreShownAndTheRunGoesOn) {
    test::RunUnprivileged([&] {
        FSettings.RealDir = FDir.File("ro");
        fs::create_directories(FSettings.RealDir);
        ::chmod(FSettings.RealDir.c_str(), 0555);
        // Mode 0555 on the folder forbids creating files in it.
        EXPECT_TRUE(Run());
        ::chmod(FSettings.RealDir.c_str(), 0755);
        // The mode was restored above, before any ASSERT can return from the lambda, so the
        // temporary folder can still be removed.
        ASSERT_EQ(FPrompts.Errors.size(), 1u);
        EXPECT_NE(FPrompts.Errors[0].find("bu-profiles.ini"), std::string::npos);
        EXPECT_TRUE(FEngine.Ran());
    });
}

// JobLogPath reads the global startup values, so each test saves them and TearDown puts them back.
class JobLogPathTest : public testing::Test {
protected:
    void SetUp() override {
        FSaved = StartupValues();
        StartupValues().EngineLogDir = FDir.File("logs");
        StartupValues().SettingsDir = FDir.File("settings");
    }
    void TearDown() override { StartupValues() = FSaved; }
    std::string LogOf(const std::string& global) {
        WriteBytes(FJob, "[Global]\r\n" + global + "\r\n");
        return JobLogPath(FJob);
    }

    TempDir FDir;
    TStartupValues FSaved;
    std::string FJob = FDir.File("mv-work.buj");
};

TEST_F(JobLogPathTest, LogNamesResolve) {
    // A missing job and an empty LogName both give an empty path.
    EXPECT_EQ(JobLogPath(FDir.File("none.buj")), "");
    EXPECT_EQ(LogOf("LogName="), "");
    // A relative name goes into EngineLogDir, and %TaskName% becomes the job file's name without
    // its extension, in either letter case.
    EXPECT_EQ(LogOf("LogName=%TaskName%.log"), FDir.File("logs/mv-work.log"));
    EXPECT_EQ(LogOf("LogName=/var/log/%taskname%.log"), "/var/log/mv-work.log");
    // %dest% becomes the destination with its version resolved: BackupCount 2 gives the folder 2.
    EXPECT_EQ(LogOf("LogName=%dest%/%taskname%.log\r\nDestination=/b/%v#3%\r\nBackupCount=2"),
              "/b/2/mv-work.log");
    StartupValues().EngineLogDir.clear();
    // Without an engine log folder, relative names fall back to SettingsDir.
    EXPECT_EQ(LogOf("LogName=%taskname%.log"), FDir.File("settings/mv-work.log"));
}

} // namespace
} // namespace tx
