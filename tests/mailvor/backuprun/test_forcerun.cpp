/*
 * Tests CheckForce, which handles a /force command line without showing the window. It resolves
 * the profile, refuses when another instance runs, checks the prerequisites, runs the backup with
 * a fake engine and then carries out the end or suspend action. A false result means the window is
 * to be shown. Power commands go to a recording runner, so nothing reaches the system.
 */
#include "mailvor/ForceRun.h"
#include "platform/PowerActions.h"
#include "tests/common/TempDir.h"
#include "tests/mailvor/FakeEngine.h"
#include "tests/mailvor/MailvorFixture.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;
using test::ScriptedMailvorPrompts;
using test::TempDir;
using test::WriteBytes;

class ForceRunTest : public testing::Test {
protected:
    void SetUp() override {
        // Should a power command ever reach the default runner, it is only logged.
        ::setenv("TX_POWER_COMMAND_LOG", FDir.File("power.log").c_str(), 1);
        // Records each command as its words joined by spaces, and returns FPowerError as the
        // runner's error code, where 0 means success.
        SetPowerCommandRunner([this](const std::vector<std::string>& argv) {
            std::string line;
            for (const std::string& word : argv)
                line += (line.empty() ? "" : " ") + word;
            FPower.push_back(line);
            return FPowerError;
        });
        for (const char* dir : {"tb/p/x", "tb/p/default-release", "jobs"})
            fs::create_directories(FDir.Path() / dir);
        // Two profiles. When no profile is named, the run picks default-release.
        WriteBytes(FDir.File("tb/profiles.ini"), "[Profile0]\nName=x\nPath=p/x\n"
                                                 "[Profile1]\nName=default-release\n"
                                                 "Path=p/default-release\n");
        ASSERT_TRUE(FProfiles.ScanProfiles());
        FSettings.RealDir = FDir.File("backup");
    }
    void TearDown() override {
        SetPowerCommandRunner({});
        ::unsetenv("TX_POWER_COMMAND_LOG");
        // The absence of power.log shows that no command reached the default runner.
        EXPECT_FALSE(fs::exists(FDir.File("power.log")));
    }
    // Parses the arguments as a command line would be parsed and copies the profile name into the
    // settings. True means CheckForce handled the run itself, even when that run failed.
    bool Check(const std::vector<std::string>& arguments) {
        FOptions = ParseMailvorOptions(arguments);
        FSettings.MailProfile = FOptions.MailProfile;
        TForceRun run{FProfiles, FSettings, FOptions, FPrerequisites, {}};
        run.OtherInstance = FOtherInstance;
        return CheckForce(run, FPrompts);
    }

    TempDir FDir;
    FakeEngine FEngine{FDir};
    TThunderbirdProfiles FProfiles{FDir.File("tb")};
    TBackupSettings FSettings;
    TMailvorOptions FOptions;
    // These prerequisites pass; clearing EnginePath makes them fail.
    TPrerequisites FPrerequisites{true, FEngine.Path(), FDir.File("jobs")};
    ScriptedMailvorPrompts FPrompts;
    std::vector<std::string> FPower;
    int FPowerError = 0;
    bool FOtherInstance = false;
};

TEST_F(ForceRunTest, WithoutForceTheWindowShows) {
    EXPECT_FALSE(Check({"default-release", "/end:shutdown"}));
    EXPECT_FALSE(FEngine.Ran());
    EXPECT_TRUE(FPower.empty());
}

TEST_F(ForceRunTest, WithoutAProfileTheDefaultIsBackedUp) {
    // The quiet prompt drops the /wait option even though 20 seconds were given.
    EXPECT_TRUE(Check({"/force", "/prompt:quiet", "/wait:20"}));
    EXPECT_TRUE(FPrompts.Errors.empty());
    EXPECT_EQ(FSettings.MailProfile, "default-release");
    EXPECT_EQ(FSettings.MailDir, FDir.File("tb/p/default-release"));
    const std::string job = FDir.File("jobs/mv-default-release.buj");
    EXPECT_EQ(FEngine.Arguments(),
              (std::vector<std::string>{job, "/startapp:mailvor", "/prompt:quiet", "/status:normal",
                                        "/hide", "/force"}));
    EXPECT_TRUE(fs::exists(FDir.File("backup/bu-profiles.ini")));
    EXPECT_TRUE(FPower.empty());
}

TEST_F(ForceRunTest, UnknownProfileEndsWithoutBackupOrEndAction) {
    // True here means the run was handled: an unknown profile ends it with an error and skips the
    // end action.
    EXPECT_TRUE(Check({"/force", "nobody", "/end:shutdown"}));
    EXPECT_EQ(FPrompts.Errors, std::vector<std::string>{"Profile \"nobody\" not found!"});
    EXPECT_FALSE(FEngine.Ran());
    EXPECT_TRUE(FPower.empty());
}

TEST_F(ForceRunTest, AnotherRunningMailvorRefusesTheRun) {
    FOtherInstance = true;
    EXPECT_TRUE(Check({"/force", "x", "/end:shutdown"}));
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"Mailvor is already running: the unattended backup was not "
                                       "started!"});
    EXPECT_FALSE(FEngine.Ran());
    // The refusal comes before the job file is written.
    EXPECT_FALSE(fs::exists(FDir.File("jobs/mv-x.buj")));
    EXPECT_TRUE(FPower.empty());
}

TEST_F(ForceRunTest, EndActionFollowsEvenAFailedPrerequisite) {
    // An empty engine path fails the prerequisite check, yet the end action still runs.
    FPrerequisites.EnginePath.clear();
    EXPECT_TRUE(Check({"/force", "x", "/end:restart"}));
    EXPECT_EQ(FPrompts.Errors, std::vector<std::string>{"\"tresorix\" not found on this system!"});
    EXPECT_EQ(FPower, std::vector<std::string>{"systemctl reboot"});
}

// An end action wins over a suspend option, lockdown locks the session before powering off, and
// nothing issues no command.
TEST_F(ForceRunTest, EndActions) {
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> commands;
    } cases[] = {
        {{"/end:shutdown", "/suspend:standby"}, {"systemctl poweroff"}},
        {{"/end:poweroff"}, {"systemctl poweroff"}},
        {{"/end:lockdown"}, {"loginctl lock-session", "systemctl poweroff"}},
        {{"/suspend:hibernate"}, {"systemctl hibernate"}},
        {{"/end:sleep", "/suspend:standby"}, {"systemctl suspend"}},
        {{"/end:nothing"}, {}},
    };
    ::unsetenv("XDG_SESSION_ID");
    for (const auto& c : cases) {
        FPower.clear();
        std::vector<std::string> arguments{"/force", "x"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Each case targets profile x, so a backup runs before the action.
        EXPECT_TRUE(Check(arguments));
        EXPECT_EQ(FPower, c.commands) << c.options[0];
    }
    FPower.clear();
    EXPECT_TRUE(Check({"/force", "x", "/end:logoff"}));
    ASSERT_EQ(FPower.size(), 1u);
    // Only the start of the logoff command is checked.
    EXPECT_EQ(FPower[0].rfind("loginctl terminate-session", 0), 0u);
}

TEST_F(ForceRunTest, FailedEndActionIsShown) {
    // EPERM from the runner is shown with its system text after a line break. Both runs share
    // FPrompts, so the two errors arrive in call order.
    FPowerError = EPERM;
    EXPECT_TRUE(Check({"/force", "x", "/end:restart"}));
    EXPECT_TRUE(Check({"/force", "x", "/suspend:standby"}));
    const std::string reason = "\r\nOperation not permitted";
    EXPECT_EQ(FPrompts.Errors,
              (std::vector<std::string>{"  *** Error on shutting down or logging off!" + reason,
                                        "  *** Error on suspending system!" + reason}));
}

} // namespace
} // namespace tx
