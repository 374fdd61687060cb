// A worker's destination name held by a link or by a file with other names: the worker
// never writes, times or chmods through it. Without overwrite the name must be free;
// with overwrite the link (or the extra name) is replaced by a new file.

#include "formats/ExtFileTools/CopyThread.h"
#include "tests/common/TempDir.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/WorkerRun.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct PlantCase {
    const char* Name;
    bool Overwrite;
    bool HardLink; // else a symbolic link
    uint32_t Code; // the worker's result
};

class PlantedDestination : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedDestination, LeavesTheVictimAlone) {
    const PlantCase& c = GetParam();
    TempDir dir;
    std::string src = dir.File("src"), dst = dir.File("dst"), victim = dir.File("victim");
    std::string content = test::SampleText(20000);
    WriteBytes(src, content);
    ::chmod(src.c_str(), 0644);
    WriteBytes(victim, "precious");
    ::chmod(victim.c_str(), 0400);
    struct stat before {};
    ::stat(victim.c_str(), &before);
    if (c.HardLink)
        std::filesystem::create_hard_link(victim, dst);
    else
        std::filesystem::create_symlink(victim, dst);

    TCopyThread worker(src, dst);
    worker.SetOverwrite(c.Overwrite);
    EXPECT_EQ(test::RunWorker(worker), c.Code);

    struct stat after {};
    ::stat(victim.c_str(), &after);
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_EQ(after.st_mode & 07777, 0400u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    if (c.Code == 0) {
        struct stat st {};
        ASSERT_EQ(::lstat(dst.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(ReadBytes(dst), content);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedDestination,
                         ::testing::Values(PlantCase{"symlink_new_only", false, false, 0x1101},
                                           PlantCase{"symlink_overwrite", true, false, 0},
                                           PlantCase{"hardlink_new_only", false, true, 0x1101},
                                           PlantCase{"hardlink_overwrite", true, true, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx
