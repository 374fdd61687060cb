// The txwatchdog program killed with SIGKILL while it backs up a large file: no partial
// copy under the final name, and the next start backs the file up.

#include "tests/formats/PeerTools.h"
#include "tests/watchdog/WatchdogFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tx {
namespace {

using test::MakeFolder;
using test::Quote;
using test::ReadBytes;
using test::Shell;
using test::TempDir;
using test::WriteBytes;
using test::WriteWatchJob;
namespace fs = std::filesystem;

class ProgramTest : public testing::Test {
protected:
    ProgramTest() {
        MakeFolder(Source());
        MakeFolder(FDir.File("dst"));
        MakeFolder(FDir.File("config/Tresorix6"));
        WriteWatchJob(FDir.File("job.buj"), Source(), FDir.File("dst"), "Compress=1");
    }
    std::string Source() const { return FDir.File("src"); }
    std::string Settings() const { return FDir.File("config/Tresorix6/TxWatchdog.ini"); }
    std::string StoredFolder() const { return FDir.File("dst") + "/Drv" + Source(); }

    // Starts txwatchdog /force in the background of the test's own settings.
    pid_t Start() {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HOME", FDir.File("home").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", FDir.File("config").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string program = TX_BIN_DIR "/txwatchdog";
            ::execl(program.c_str(), program.c_str(), "/force", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    static void Kill(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Waits up to 'seconds' for 'done'.
    static bool WaitFor(const std::function<bool()>& done, int seconds) {
        for (int i = 0; i < seconds * 20 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    }
    bool TemporaryCopyExists() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(StoredFolder(), ec))
            if (entry.path().extension() == ".tmp")
                return true;
        return false;
    }

    TempDir FDir;
};

TEST_F(ProgramTest, KilledDuringABackupLeavesNoPartialCopyAndTheNextStartMakesIt) {
    // Random data compresses slowly and not at all: the gzip copy takes seconds.
    ASSERT_EQ(Shell("head -c 120000000 /dev/urandom > " + Quote(Source() + "/big.bin")), 0);
    // The file is pending from an earlier run; periodic backups every 5 seconds.
    WriteBytes(Settings(), "[Config]\nInterval=5\nSysTray=1\nCount=1\n[Monitor00]\nBackupTask=" +
                               FDir.File("job.buj") + "\nDirectory=" + Source() +
                               "\nEnabled=1\nCount=1\nFile000=big.bin\n");
    const pid_t first = Start();
    ASSERT_TRUE(WaitFor([this] { return TemporaryCopyExists(); }, 30)) << "no backup started";
    Kill(first);
    EXPECT_FALSE(fs::exists(StoredFolder() + "/big.bin.gz")) << "a partial copy has the final name";
    std::string settings = ReadBytes(Settings()); // UTF-16 once the program wrote it
    std::erase(settings, '\0');
    EXPECT_NE(settings.find("File000=big.bin"), std::string::npos)
        << "the file in work was dropped from the saved list";

    const pid_t second = Start();
    const std::string stored = StoredFolder() + "/big.bin.gz";
    const bool made = WaitFor([&] { return fs::exists(stored); }, 60);
    Kill(second);
    ASSERT_TRUE(made);
    EXPECT_EQ(Shell("gzip -dc " + Quote(stored) + " | cmp -s - " + Quote(Source() + "/big.bin")),
              0);
}

} // namespace
} // namespace tx
