/*
 * Tests TUnattendedPrompts, which stands in for the user when nobody is there. Each question in
 * the table is answered negatively, written to a log file behind a "  *** " mark, and makes the
 * run count as failed. A parameterized table feeds each kind of prompt to one test. A second test
 * checks that information does not fail the run and that a symbolic link at the log path is not
 * written through.
 */
#include "mailvor/UnattendedPrompts.h"
#include "tests/common/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;

// One table row: a name for the case, the call to make, and the text the log must contain.
struct TUnanswered {
    const char* Why;
    std::function<bool(TUnattendedPrompts&)> Ask; // true when the answer changes something
    const char* Logged;
};

// Lets gtest name a failing row by its Why text.
void PrintTo(const TUnanswered& c, std::ostream* os) {
    *os << c.Why;
}

class UnattendedPromptsTest : public testing::TestWithParam<TUnanswered> {};

TEST_P(UnattendedPromptsTest, QuestionIsLoggedAnsweredNoAndFailsTheRun) {
    TempDir dir;
    TUnattendedPrompts prompts(dir.File("Mailvor.log"));
    // No prompt in the table may report a change, and each one must mark the run failed.
    EXPECT_FALSE(GetParam().Ask(prompts));
    EXPECT_TRUE(prompts.Failed());
    const std::string log = ReadBytes(dir.File("Mailvor.log"));
    EXPECT_NE(log.find(std::string("  *** ") + GetParam().Logged), std::string::npos) << log;
    // Masking with perms::all keeps only the permission bits: the log must be readable and
    // writable by its owner alone.
    EXPECT_EQ(fs::status(dir.File("Mailvor.log")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnattendedPromptsTest,
    testing::Values(TUnanswered{"question", [](auto& p) { return p.AskYesNo("Overwrite?"); },
                                "Overwrite? - Unattended run: answered no."},
                    TUnanswered{"choice",
                                [](auto& p) {
                                    TChoice choice{"Title", "Which one?", {"A", "B"}};
                                    // Only a non-negative index would count as a chosen button.
                                    return p.Choose(choice) >= 0;
                                },
                                "Which one? - Unattended run: cancelled."},
                    TUnanswered{"folder",
                                [](auto& p) {
                                    std::string folder;
                                    return p.SelectFolder("Select folder", "/", "", folder);
                                },
                                "Select folder - Unattended run: cancelled."},
                    TUnanswered{"password",
                                [](auto& p) {
                                    std::string pwd;
                                    return p.AskPassword("File encryption", "Password:", pwd);
                                },
                                "File encryption - Unattended run: no password given."},
                    TUnanswered{"medium", [](auto& p) { return p.RetryMedium("Insert BACKUP"); },
                                "Insert BACKUP"},
                    TUnanswered{"error line breaks",
                                [](auto& p) {
                                    // The line break inside an error becomes a single space in the
                                    // log, and an error also fails the run.
                                    p.ShowError("Could not create directory:\r\n\"/x\"");
                                    return false;
                                },
                                "Could not create directory: \"/x\""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(UnattendedPromptsLog, InformationDoesNotFailAndLinksAreNotFollowed) {
    TempDir dir;
    test::WriteBytes(dir.File("victim"), "keep");
    // The log path is a link to another file, which must keep its bytes.
    fs::create_symlink(dir.File("victim"), dir.File("Mailvor.log"));
    TUnattendedPrompts prompts(dir.File("Mailvor.log"));
    prompts.ShowInfo("Backup started");
    EXPECT_FALSE(prompts.Failed());
    EXPECT_EQ(ReadBytes(dir.File("victim")), "keep");
}

} // namespace
} // namespace tx
