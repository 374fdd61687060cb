/*
 * Runs real programs through StartProgram and WaitForProgram and checks the exit codes, the
 * arguments a program receives, the idle callback during the wait, start errors and
 * RunningProgramNames over a proc-style tree. RunCommand joins start and wait into one call: a
 * start failure comes back as a negative errno and an exit code as a non-negative value, so one
 * int carries both outcomes.
 */
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "tests/common/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

int RunCommand(const std::string& commandLine, int* idleCalls = nullptr) {
    pid_t pid = 0;
    int rc = StartProgram(commandLine, pid);
    // A failed start returns -rc, for example -ENOENT, so it can never be mistaken for an exit
    // code.
    if (rc != 0)
        return -rc;
    int exitCode = -1;
    int calls = 0;
    EXPECT_EQ(WaitForProgram(
                  pid, [&] { ++calls; }, exitCode),
              0);
    if (idleCalls != nullptr)
        *idleCalls = calls;
    return exitCode;
}

TEST(Process, GivesTheExitCode) {
    EXPECT_EQ(RunCommand("/bin/sh -c \"exit 0\""), 0);
    EXPECT_EQ(RunCommand("sh -c \"exit 42\""), 42) << "a name without folder is searched on PATH";
    // A program ended by a signal reports 128 plus the signal number, as shells do.
    EXPECT_EQ(RunCommand("sh -c \"kill -TERM $$\""), 128 + SIGTERM);
}

TEST(Process, PassesArgumentsAsComposed) {
    TempDir dir;
    std::string script = dir.File("echo args.sh");
    WriteBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$1\"\n");
    ::chmod(script.c_str(), 0755);
    std::string out = dir.File("out file");
    // The script path and the output path both hold blanks and one argument is empty, so the four
    // arguments arrive separately only if joining quotes them and starting splits them back the
    // same way.
    EXPECT_EQ(RunCommand(JoinCommandLine({script, out, "/ini:a \"b\" c", ""})), 0);
    EXPECT_EQ(ReadBytes(out), "[" + out + "][/ini:a \"b\" c][]");
}

TEST(Process, CallsIdleWhileWaiting) {
    int calls = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCommand("sleep 0.45", &calls), 0);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Bounds of 3 to 6 calls over a 0.45 s sleep require the idle callback to run repeatedly
    // during the wait, neither once nor in a busy loop.
    EXPECT_GE(calls, 3);
    EXPECT_LE(calls, 6);
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(Process, ReportsWhatCannotStart) {
    TempDir dir;
    std::string plain = dir.File("plain.txt");
    WriteBytes(plain, "not a program");
    EXPECT_EQ(RunCommand(dir.File("missing")), -ENOENT);
    EXPECT_EQ(RunCommand("tx-no-such-program-anywhere"), -ENOENT);
    // A file that exists but is not executable gives EACCES rather than ENOENT.
    EXPECT_EQ(RunCommand(plain), -EACCES);
    EXPECT_EQ(RunCommand(""), -ENOENT);
}

TEST(Process, RunningProgramNames) {
    TempDir proc;
    auto make = [&](const std::string& pid, const std::string& cmdline, const std::string& comm) {
        std::filesystem::create_directories(proc.Path() / pid);
        WriteBytes(proc.File(pid + "/cmdline"), cmdline);
        WriteBytes(proc.File(pid + "/comm"), comm);
    };
    // The explicit length 36 keeps the NUL separators of a cmdline file, which a plain string
    // literal would cut at the first NUL.
    make("12", std::string("/usr/lib/thunderbird/thunderbird\0-P\0", 36), "thunderbird\n");
    make("13", "", "kworker/0:1\n");
    make("self", "/bin/ignored", "ignored\n");
    std::vector<std::string> names = RunningProgramNames(proc.Path().string());
    std::sort(names.begin(), names.end());
    // Names come from comm with its trailing newline dropped, process 13 counts even with an empty
    // cmdline, and the self entry is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"kworker/0:1", "thunderbird"}));

    std::vector<std::string> live = RunningProgramNames();
    // Without an argument the live system list is read, and it must hold this test binary itself.
    EXPECT_NE(std::find(live.begin(), live.end(), "test_process"), live.end());
}

} // namespace
} // namespace tx
