#pragma once
// Runs a test's body as a user without privileges. Root reads and writes every file, so a
// test of an unreadable file or an unwritable folder proves nothing as root: there the
// current test runs again, alone, in a child of the same test binary as the user nobody,
// and this test takes the child's result. Any other user runs the body directly.
//
//   TEST_F(Suite, UnreadableFile) {
//       test::RunUnprivileged([&] { ...body... });
//   }
//
// The child repeats the fixture's set-up as nobody; its temporary folders lie in a fresh
// folder that nobody owns (TMPDIR), so nothing the parent made has to be opened up.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tx::test {

constexpr uid_t kUnprivilegedId = 65534; // nobody

namespace Internal {

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// True when every folder from '/' down to 'dir' lets others pass.
inline bool OthersCanEnter(std::filesystem::path dir) {
    for (; !dir.empty(); dir = dir.parent_path()) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (dir == dir.root_path())
            return true;
    }
    return true;
}

// The current test run again as nobody; its exit status and everything it printed.
inline int RunCurrentTestAsNobody(const std::string& tmpDir, std::string& output) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string command =
        "env -u GTEST_OUTPUT TMPDIR=" + ShellQuoted(tmpDir) +
        " setpriv --reuid=" + std::to_string(kUnprivilegedId) +
        " --regid=" + std::to_string(kUnprivilegedId) + " --clear-groups -- " +
        ShellQuoted(std::filesystem::read_symlink("/proc/self/exe").string()) +
        " --gtest_filter=" + ShellQuoted(filter) + " </dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return ::pclose(pipe);
}

} // namespace Internal

template <typename Body> void RunUnprivileged(Body&& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    namespace fs = std::filesystem;
    const fs::path temp = fs::temp_directory_path();
    std::string tmpDir =
        ((Internal::OthersCanEnter(temp) ? temp : fs::path("/tmp")) / "txnobody-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpDir.data()), nullptr) << tmpDir;
    ASSERT_EQ(::chown(tmpDir.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << tmpDir;
    std::string output;
    const int status = Internal::RunCurrentTestAsNobody(tmpDir, output);
    std::error_code ec;
    fs::remove_all(tmpDir, ec);
    // A child that ran no test (a wrong filter, a skip) must not pass for one that passed.
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        output.find("[  PASSED  ] 1 test.") != std::string::npos;
    EXPECT_TRUE(passed) << "the test run as user nobody failed:\n" << output;
}

} // namespace tx::test

namespace tx::test {

// For Qt Test programs: runs the test function 'function' of this program again as
// nobody, in a fresh temporary folder that nobody owns (TMPDIR); true when it passed.
inline bool RunQtTestFunctionAsNobody(const char* function) {
    std::string tmpDir = "/tmp/txnobody-XXXXXX";
    if (!::mkdtemp(tmpDir.data()) || ::chown(tmpDir.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
        return false;
    const std::string command =
        "TMPDIR=" + Internal::ShellQuoted(tmpDir) +
        " setpriv --reuid=" + std::to_string(kUnprivilegedId) +
        " --regid=" + std::to_string(kUnprivilegedId) + " --clear-groups -- " +
        Internal::ShellQuoted(std::filesystem::read_symlink("/proc/self/exe").string()) + " " +
        Internal::ShellQuoted(function) + " </dev/null";
    const int status = std::system(command.c_str());
    std::error_code ec;
    std::filesystem::remove_all(tmpDir, ec);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace tx::test
