// End actions go through the replaceable runner (nothing is ever powered off here), and
// the trash keeps what it is given together with where it came from.

#include "platform/PowerActions.h"
#include "platform/Trash.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;

TEST(PowerActions, EveryActionReachesTheRunnerAsItsCommand) {
    std::vector<std::vector<std::string>> seen;
    // The lambda replaces the runner, records each argv and returns 0, so no command is ever
    // executed.
    SetPowerCommandRunner([&](const std::vector<std::string>& argv) {
        seen.push_back(argv);
        return 0;
    });
    for (TPowerAction a : {paShutdown, paRestart, paStandby, paHibernate, paNone})
        EXPECT_EQ(RunPowerAction(a), 0);
    // An empty function puts the default runner back for later tests.
    SetPowerCommandRunner({});
    // paNone reaches the runner not at all, so five actions give four calls; standby's argv
    // (seen[2]) is not checked.
    ASSERT_EQ(seen.size(), 4u); // paNone runs nothing
    EXPECT_EQ(seen[0], (std::vector<std::string>{"systemctl", "poweroff"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"systemctl", "reboot"}));
    EXPECT_EQ(seen[3], (std::vector<std::string>{"systemctl", "hibernate"}));
}

TEST(PowerActions, CommandLogReplacesTheDefaultRunner) {
    // The process ID keeps the log name apart from parallel runs.
    std::string log = fs::temp_directory_path() / ("txpower-" + std::to_string(getpid()));
    // With this variable set, RunPowerAction writes the command line to the file, which the test
    // reads back.
    setenv("TX_POWER_COMMAND_LOG", log.c_str(), 1);
    EXPECT_EQ(RunPowerAction(paRestart), 0);
    unsetenv("TX_POWER_COMMAND_LOG");
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "systemctl reboot");
    fs::remove(log);
}

TEST(Trash, MovesWithInfoAndKeepsBothOfTwoSameNames) {
    fs::path home = fs::temp_directory_path() / ("txtrash-" + std::to_string(getpid()));
    // Clears leftovers of an earlier run under the same process ID.
    fs::remove_all(home);
    fs::create_directories(home / "data");
    // XDG_DATA_HOME moves the trash below home/share/Trash.
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    for (int i = 0; i < 2; ++i) {
        // The same name is trashed twice, with contents 0 and then 1.
        std::ofstream(home / "data" / "a b%.txt") << i;
        ASSERT_EQ(MoveToTrash((home / "data" / "a b%.txt").string()), 0);
    }
    EXPECT_FALSE(fs::exists(home / "data" / "a b%.txt"));
    EXPECT_TRUE(fs::exists(home / "share/Trash/files/a b%.txt"));
    // The second file with the same name is kept with a ".2" suffix.
    EXPECT_TRUE(fs::exists(home / "share/Trash/files/a b%.txt.2"));
    std::ifstream info(home / "share/Trash/info/a b%.txt.trashinfo");
    std::stringstream text;
    text << info.rdbuf();
    // The info file's Path is percent-encoded: the space becomes %20 and % becomes %25.
    EXPECT_NE(text.str().find("Path=" + (home / "data").string() + "/a%20b%25.txt"),
              std::string::npos);
    // A missing source returns ENOENT and leaves no info file behind.
    EXPECT_EQ(MoveToTrash((home / "missing").string()), ENOENT);
    EXPECT_FALSE(fs::exists(home / "share/Trash/info/missing.trashinfo"));
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(home);
}

} // namespace
} // namespace tx
