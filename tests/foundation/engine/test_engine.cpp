/*
 * Checks how the engine program is found, how its command line is built, how it is run and how its
 * results become messages. Each test starts with an executable shell script as the engine, in a
 * program folder whose name holds a space. The script records its arguments and exits with the
 * code named in an environment variable.
 */
#include "formats/FileErrors.h"
#include "foundation/InitProg.h"
#include "foundation/TxUtils.h"
#include "tests/common/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A stand-in engine: writes its arguments, one per line, beside itself and exits with
// the code in TX_FAKE_ENGINE_EXIT.
void WriteFakeEngine(const std::string& path) {
    // printf puts each received argument on its own line in "args", showing how the composed
    // command line was split.
    WriteBytes(path, "#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                     "exit \"$TX_FAKE_ENGINE_EXIT\"\n");
    ::chmod(path.c_str(), 0755);
}

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(FDir.Path() / "My Programs");
        // ProgramDir ends in a slash and holds a space, so the search and the quoting see a
        // realistic path.
        StartupValues().ProgramDir = FDir.File("My Programs/");
        WriteFakeEngine(FDir.File("My Programs/tresorix"));
    }
    TempDir FDir;
};

TEST_F(EngineTest, ExitCodesGiveTheirMessages) {
    struct Case {
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {0, ""},
        {1, "Error reported by Tresorix: Task not found!"},
        {2, "Error reported by Tresorix: Destination path not found!"},
        {3, "Error reported by Tresorix: Source directory not found!"},
        {4, "Error reported by Tresorix: Errors during backup!"},
        {5, "Error reported by Tresorix: The backup was aborted by the user or due to an "
            "error!"},
        {6, "Error reported by Tresorix: Invalid task configuration!"},
        {99, "Error reported by Tresorix: Unexpected error!"},
    };
    // The command line is built once. The exit code is read from the environment when the script
    // runs, so setting it per case is enough.
    std::string commandLine = EngineCommandLine(FindEngine(), FDir.File("job.buj"), {"force"});
    for (const auto& c : cases) {
        ::setenv("TX_FAKE_ENGINE_EXIT", std::to_string(c.exitCode).c_str(), 1);
        TEngineResult result = ExecuteEngine(commandLine, nullptr);
        EXPECT_EQ(result.StartError, 0);
        // A non-zero exit code comes back ORed with kEngineErrorFlag, while 0 stays 0. Codes
        // without their own text, such as 99, give the general message.
        EXPECT_EQ(result.Result, c.exitCode == 0 ? 0u : c.exitCode | kEngineErrorFlag);
        EXPECT_EQ(EngineResultMessage(result), c.message) << c.exitCode;
    }
}

TEST_F(EngineTest, ArgumentsArriveAsComposed) {
    ::setenv("TX_FAKE_ENGINE_EXIT", "0", 1);
    std::string engine = FindEngine();
    ASSERT_EQ(engine, FDir.File("My Programs/tresorix"));
    std::string job = FDir.File("My Jobs/mv-Ann \"A\".buj");
    std::string commandLine =
        EngineCommandLine(engine, job, {"force", "backupdir:/media/USB Stick", "prompt:wait"});
    // Both paths are quoted, with an embedded quote doubled. Options gain a leading slash and are
    // quoted only when they contain a space.
    EXPECT_EQ(commandLine, "\"" + FDir.File("My Programs/tresorix") + "\" \"" +
                               FDir.File("My Jobs/mv-Ann \"\"A\"\".buj") +
                               "\" /force \"/backupdir:/media/USB Stick\" /prompt:wait");
    int idleCalls = 0;
    EXPECT_EQ(ExecuteEngine(commandLine, [&] { ++idleCalls; }).Result, 0u);
    // The script received the job path with single quotes again, so running the command undoes the
    // doubling.
    EXPECT_EQ(ReadBytes(FDir.File("My Programs/args")),
              job + "\n/force\n/backupdir:/media/USB Stick\n/prompt:wait\n");
    // The idle callback is called at least once while the run is awaited.
    EXPECT_GE(idleCalls, 1);
}

TEST_F(EngineTest, StartFailureAndWaitFailureMessages) {
    // A program that cannot be started sets StartError to the system error number, here ENOENT.
    TEngineResult missing = ExecuteEngine(FDir.File("nowhere/tresorix") + " /force", nullptr);
    EXPECT_EQ(missing.StartError, ENOENT);
    EXPECT_EQ(EngineResultMessage(missing),
              "Error on starting Tresorix: " + OsErrorMessage(ENOENT));
    // A Result without kEngineErrorFlag is taken as a system error from waiting and gives the
    // executing message.
    EXPECT_EQ(EngineResultMessage({0, ECHILD}),
              "Error on executing Tresorix: " + OsErrorMessage(ECHILD));
    EXPECT_EQ(EngineNotFoundMessage(), "\"tresorix\" not found on this system!");
}

// The search order is the program folder, then the current folder, then the PATH entries. Each
// removal exposes the next place.
TEST_F(EngineTest, FoundBesideTheProgramThenInTheCurrentFolderThenOnPath) {
    fs::path oldCwd = fs::current_path();
    fs::create_directories(FDir.Path() / "cwd");
    fs::create_directories(FDir.Path() / "bin");
    WriteFakeEngine(FDir.File("cwd/tresorix"));
    WriteFakeEngine(FDir.File("bin/tresorix"));
    WriteBytes(FDir.File("notexec/tresorix"), "");
    fs::current_path(FDir.Path() / "cwd");
    ::setenv("PATH", ("relative:" + FDir.File("bin") + ":/usr/bin:/bin").c_str(), 1);

    EXPECT_EQ(FindEngine(), FDir.File("My Programs/tresorix"));
    fs::remove(FDir.File("My Programs/tresorix"));
    EXPECT_EQ(FindEngine(), FDir.File("cwd/tresorix"));
    fs::remove(FDir.File("cwd/tresorix"));
    EXPECT_EQ(FindEngine(), FDir.File("bin/tresorix"));
    ::chmod(FDir.File("bin/tresorix").c_str(), 0644);
    // Once its execute bits are cleared, the last candidate is skipped and the search returns an
    // empty string.
    EXPECT_EQ(FindEngine(), "") << "a file that cannot run does not count";
    fs::current_path(oldCwd);
}

} // namespace
} // namespace tx
