// A restore writes each file relative to its destination folder, which it keeps open from
// one file to the next. A folder swapped for a link while the run is inside it, and a
// folder its user cannot write, must neither send files outside the destination nor let
// a failed file count as restored or harm the file it was to replace.

#include "formats/FileTimes.h"
#include "restore/run/RestoreRun.h"
#include "tests/common/Unprivileged.h"
#include "tests/restore/run/RunFixture.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using Test::Contains;
using Test::ScriptedPrompts;
using Test::TempTree;
using Test::TreeNames;

constexpr int kFiles = 6;
constexpr int64_t kStoredTime = 1700000000;

class FileWatchingPrompts : public ScriptedPrompts {
public:
    std::function<void(const std::string&)> OnShowFile;
    void ShowFile(const std::string& name) override {
        if (OnShowFile && !name.empty())
            OnShowFile(name);
    }
};

// Restores the newest version of every file of the schedule below root, overwriting.
void RestoreSchedule(TRestoreRun& run, const std::string& root, const std::string& target) {
    run.Options.Overwrite.Mode = omAlways;
    run.Options.Schedule.RestDay = UnixToLocalDateTime(time(nullptr));
    run.RunSchedule(root, target);
}

std::string FileName(int n) {
    return "file" + std::to_string(n) + ".txt";
}

enum class Swap { MovedAway, Removed };
struct SwapCase {
    const char* Name;
    Swap How;
};

class FolderSwappedForLink : public ::testing::TestWithParam<SwapCase> {};

TEST_P(FolderSwappedForLink, NothingGoesThroughTheLink) {
    TempTree t;
    for (int n = 0; n < kFiles; ++n)
        t.Write("backup/full/sub/" + FileName(n), "stored " + std::to_string(n), kStoredTime);
    fs::create_directories(t.Path("outside"));
    fs::create_directories(t.Path("target"));
    FileWatchingPrompts prompts;
    int shown = 0, swappedAt = -1;
    prompts.OnShowFile = [&](const std::string& name) {
        // Before the third file: the run is inside sub and has restored two files there.
        if (name.rfind("sub/", 0) != 0 || ++shown != 3)
            return;
        swappedAt = shown;
        if (GetParam().How == Swap::MovedAway)
            fs::rename(t.Path("target/sub"), t.Path("target/moved"));
        else
            fs::remove_all(t.Path("target/sub"));
        fs::create_directory_symlink(t.Path("outside"), t.Path("target/sub"));
    };
    TRestoreRun run(prompts, "test", "test");
    RestoreSchedule(run, t.Path("backup"), t.Path("target"));

    ASSERT_EQ(swappedAt, 3);
    EXPECT_TRUE(fs::is_empty(t.Path("outside")))
        << ::testing::PrintToString(TreeNames(t.Path("outside")));
    EXPECT_TRUE(fs::is_symlink(t.Path("target/sub")));
    if (GetParam().How == Swap::MovedAway) {
        // The open folder is the one moved: every file is in it, nothing failed.
        EXPECT_EQ(run.ErrorCount(), 0u);
        for (int n = 0; n < kFiles; ++n)
            EXPECT_EQ(TempTree::Read(t.Path("target/moved/" + FileName(n))),
                      "stored " + std::to_string(n));
    } else {
        // The folder is gone: the files that were still to go there failed, each reported.
        EXPECT_EQ(run.ErrorCount(), static_cast<unsigned>(kFiles - 2));
        EXPECT_EQ(std::distance(fs::directory_iterator(t.Path("target")), {}), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Restore, FolderSwappedForLink,
                         ::testing::Values(SwapCase{"MovedAway", Swap::MovedAway},
                                           SwapCase{"Removed", Swap::Removed}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Run as the user nobody: root writes into any folder.
TEST(UnwritableFolder, FailsItsFilesAndKeepsTheOldOne) {
    test::RunUnprivileged([] {
        TempTree t;
        t.Write("backup/full/locked/old.txt", "stored old", kStoredTime);
        t.Write("backup/full/locked/new.txt", "stored new", kStoredTime);
        t.Write("backup/full/open/other.txt", "stored other", kStoredTime);
        t.Write("target/locked/old.txt", "the user's own");
        ASSERT_EQ(chmod(t.Path("target/locked").c_str(), 0555), 0);
        ScriptedPrompts prompts;
        TRestoreRun run(prompts, "test", "test");
        RestoreSchedule(run, t.Path("backup"), t.Path("target"));
        chmod(t.Path("target/locked").c_str(), 0755);

        EXPECT_EQ(run.ErrorCount(), 2u);
        EXPECT_TRUE(Contains(run.ErrorList(), t.Path("backup/full/locked/old.txt")));
        EXPECT_TRUE(Contains(run.ErrorList(), t.Path("backup/full/locked/new.txt")));
        EXPECT_TRUE(prompts.Infos.empty());
        EXPECT_EQ(TempTree::Read(t.Path("target/locked/old.txt")), "the user's own");
        EXPECT_EQ(TempTree::Read(t.Path("target/open/other.txt")), "stored other");
        EXPECT_EQ(TreeNames(t.Path("target")),
                  (std::vector<std::string>{"locked", "locked/old.txt", "open", "open/other.txt"}));
    });
}

} // namespace
} // namespace tx
