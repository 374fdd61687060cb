// The program itself run unattended ("force") as cron runs it: no display, nobody to
// answer. It backs up and ends with 0, or ends at once with a non-zero code and the reason
// in its log; a second run while another Mailvor holds the user's lock is refused.

#include "mailvor/InstanceLock.h"
#include "tests/common/TempDir.h"
#include "tests/common/Unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using test::Internal::ShellQuoted;

// Put in front of a command, this runs it as uid and gid 65534 with no supplementary groups. It is
// used only when the test itself runs as root.
const std::string kNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";

class UnattendedTest : public testing::Test {
protected:
    // FDir lets group and others pass through but not list or write, so a program run as 65534 can
    // reach paths below it. The run folder is owner-only. The profile is given as the relative
    // default in profiles.ini.
    void SetUp() override {
        fs::permissions(FDir.Path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const std::string profile = Home("/.thunderbird/abc.default/");
        fs::create_directories(profile + "Mail/Local Folders");
        fs::create_directories(FDir.File("run"));
        fs::permissions(FDir.File("run"), fs::perms::owner_all);
        WriteBytes(profile + "prefs.js", "user_pref(\"mail\", 1);\n");
        WriteBytes(profile + "Mail/Local Folders/Inbox", "From a\n\nmail\n");
        WriteBytes(Home("/.thunderbird/profiles.ini"),
                   "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\nDefault=1\n\n"
                   "[General]\nStartWithLastProfile=1\n");
    }

    std::string Home(const std::string& below = "") const { return FDir.File("home") + below; }
    // XDG_CONFIG_HOME is unset for the program, so its log is looked for under HOME/.config.
    std::string LogText() const { return ReadBytes(Home("/.config/Tresorix6/Mailvor.log")); }

    // Runs the program without a display, as 'prefix' says, for at most 60 seconds; its
    // exit code (124 when it had to be stopped).
    int RunMailvor(const std::vector<std::string>& arguments, const std::string& prefix = "") {
        // The display variables are removed so that no window can open. HOME and XDG_RUNTIME_DIR
        // point into the temporary folder. The prefix comes before timeout, so setpriv wraps the
        // whole run.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                              "-u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" +
                              ShellQuoted(Home()) +
                              " XDG_RUNTIME_DIR=" + ShellQuoted(FDir.File("run")) + " " + prefix +
                              "timeout 60 " + ShellQuoted(std::string(TX_BIN_DIR) + "/mailvor");
        for (const std::string& argument : arguments)
            command += " " + ShellQuoted(argument);
        // Stdin comes from /dev/null, so no prompt can be answered.
        const int status = std::system((command + " </dev/null >/dev/null 2>&1").c_str());
        // If the process did not exit normally, for example it was killed by a signal, the result
        // is -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Needs bu-profiles.ini and, anywhere below dest, a file whose name starts with prefs.js, so
    // that "prefs.js.gz" also counts.
    bool BackedUp(const std::string& dest) const {
        if (!fs::exists(dest + "/bu-profiles.ini"))
            return false;
        for (const auto& entry : fs::recursive_directory_iterator(dest))
            if (entry.path().filename().string().rfind("prefs.js", 0) == 0)
                return true;
        return false;
    }

    TempDir FDir;
};

TEST_F(UnattendedTest, BacksUpWithoutDisplay) {
    const std::string dest = FDir.File("backup");
    EXPECT_EQ(RunMailvor({"/force", "/backupdir:" + dest}), 0) << LogText();
    EXPECT_TRUE(BackedUp(dest));
}

TEST_F(UnattendedTest, WithoutProfileEndsWithErrorInTheLog) {
    fs::remove_all(Home("/.thunderbird"));
    EXPECT_EQ(RunMailvor({"/force", "/backupdir:" + FDir.File("backup")}), 1);
    EXPECT_NE(LogText().find("No Thunderbird profiles found!"), std::string::npos) << LogText();
    // The destination must not be created when no profile was found.
    EXPECT_FALSE(fs::exists(FDir.File("backup")));
}

struct TUnwritable {
    const char* Why;
    const char* Below; // the destination below the folder nobody may write to
    const char* Reason;
};

// Googletest prints a parameter through this function, so failures show the Why text.
void PrintTo(const TUnwritable& c, std::ostream* os) {
    *os << c.Why;
}

class UnwritableTest : public UnattendedTest, public testing::WithParamInterface<TUnwritable> {};

TEST_P(UnwritableTest, EndsWithErrorInTheLog) {
    // The user nobody may not create anything in a folder of root's.
    const std::string locked = FDir.File("locked");
    fs::create_directories(locked);
    std::string prefix;
    // Root can write to the locked folder despite its permissions, so the program runs as 65534
    // instead. The home folder and run folder are handed to that user first, with .config and
    // Documents created beforehand so that they are included.
    if (::geteuid() == 0) {
        fs::create_directories(Home("/.config"));
        fs::create_directories(Home("/Documents"));
        ASSERT_EQ(std::system(("chown -R 65534:65534 " + ShellQuoted(Home()) + " " +
                               ShellQuoted(FDir.File("run")))
                                  .c_str()),
                  0);
        prefix = kNobody;
    } else {
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // An empty Below makes the destination the locked folder itself, and "/backup" makes it a
    // folder that still has to be created.
    const std::string dest = locked + GetParam().Below;
    EXPECT_EQ(RunMailvor({"/force", "/backupdir:" + dest}, prefix), 1);
    EXPECT_NE(LogText().find(GetParam().Reason), std::string::npos) << LogText();
    EXPECT_FALSE(BackedUp(dest));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableTest,
    testing::Values(TUnwritable{"missing folder", "/backup", "Could not create directory"},
                    TUnwritable{"existing folder", "", "Error writing to"}),
    [](const auto& info) { return std::string(info.index == 0 ? "Missing" : "Existing"); });

TEST_F(UnattendedTest, SecondRunWhileAnotherMailvorRunsIsRefused) {
    // This lock is taken in the same folder that the program receives as XDG_RUNTIME_DIR.
    const TInstanceLock running(FDir.File("run"));
    ASSERT_FALSE(running.OtherInstance());
    const std::string dest = FDir.File("backup");
    EXPECT_EQ(RunMailvor({"/force", "/backupdir:" + dest}), 1);
    EXPECT_NE(LogText().find("Mailvor is already running"), std::string::npos) << LogText();
    EXPECT_FALSE(BackedUp(dest));
}

TEST(InstanceLockTest, OnePerFolderUntilReleased) {
    TempDir dir;
    {
        const TInstanceLock first(dir.Path().string());
        EXPECT_FALSE(first.OtherInstance());
        // A second lock on the same folder reports another instance while the first one is alive.
        EXPECT_TRUE(TInstanceLock(dir.Path().string()).OtherInstance());
    }
    // Destroying the first lock at the brace releases it. An empty folder path also reports no
    // other instance.
    EXPECT_FALSE(TInstanceLock(dir.Path().string()).OtherInstance());
    EXPECT_FALSE(TInstanceLock("").OtherInstance());
}

} // namespace
} // namespace tx
