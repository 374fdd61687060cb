// A profile restored with the real engine comes back with its empty folders (Thunderbird
// keeps empty mail folders, caches and add-on folders that it expects to find).

#include "mailvor/BackupRun.h"
#include "mailvor/ProfileAction.h"
#include "tests/mailvor/restorerun/ProfileHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ProfileHomeTest;
using test::ScriptedMailvorPrompts;

const std::string kProfile = ".thunderbird/Profiles/k2.default-release/";

// Every folder and file below 'root', folders with a trailing "/".
std::set<std::string> TreeOf(const std::string& root) {
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    return tree;
}

struct TStorage {
    const char* Why;
    bool Compress;
};

void PrintTo(const TStorage& c, std::ostream* os) {
    *os << c.Why;
}

class EmptyFoldersTest : public ProfileHomeTest, public testing::WithParamInterface<TStorage> {};

TEST_P(EmptyFoldersTest, RestoredProfileKeepsItsEmptyFolders) {
    for (const char* folder :
         {"Mail/Local Folders/Trash.sbd", "extensions", "Mail/Feeds/Trash.sbd"})
        fs::create_directories(FHome.Below(kProfile + folder));
    FAction.EnginePath = std::string(TX_BIN_DIR) + "/tresorix";
    FSettings.DestDir = FSettings.RealDir;
    FSettings.Compress = GetParam().Compress;
    ScriptedMailvorPrompts backup;
    ASSERT_TRUE(RunBackup({FHome.Below("jobs/mv-default-release.buj"), FAction.EnginePath},
                          FSettings, FOptions, backup))
        << testing::PrintToString(backup.Errors);
    const std::set<std::string> before = TreeOf(FSettings.MailDir);
    ASSERT_TRUE(before.count("extensions/"));

    FPrompts.Choices = {{1, true}}; // "Continue", clearing the profile first
    ASSERT_TRUE(RestoreProfile(FAction, FPrompts)) << testing::PrintToString(FPrompts.Errors);

    const std::set<std::string> after = TreeOf(FSettings.MailDir);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyFoldersTest,
                         testing::Values(TStorage{"plain copies", false},
                                         TStorage{"zip copies", true}),
                         [](const auto& info) {
                             return std::string(info.param.Compress ? "Zip" : "Plain");
                         });

} // namespace
} // namespace tx
