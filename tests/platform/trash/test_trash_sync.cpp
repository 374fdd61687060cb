// A synchronised backup on a second file system (a USB drive) with the recycle bin: what
// the sync removes goes to that drive's own trash, and the run succeeds.

#include "tests/engine/EngineFixture.h"
#include "tests/platform/trash/MountedTmpfs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::EngineTest;
using test::Quote;
using test::ReadBytes;

TEST_F(EngineTest, SyncOnAnotherFileSystemUsesItsTrash) {
    const std::string usb = home.Below("usb");
    test::MountedTmpfs tmpfs(usb, "size=64m");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no second file system (mount: " << std::strerror(tmpfs.Error())
                     << "); test_trash's table covers the choice of the trash";
    MakeProfile();
    const std::string dest = usb + "/backup";
    WriteBackupJob({{"Destination", dest}, {"SyncMode", "1"}, {"UseRecycler", "1"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    const std::string stored = StoredProfile(dest) + "/run.sh.zip";
    const std::string copy = ReadBytes(stored);
    ASSERT_FALSE(copy.empty());

    fs::remove(Profile() + "/run.sh");
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;

    EXPECT_FALSE(fs::exists(stored));
    const std::string trash = usb + "/.Trash-" + std::to_string(::geteuid());
    EXPECT_EQ(ReadBytes(trash + "/files/run.sh.zip"), copy);
    const std::string relative = stored.substr(usb.size() + 1);
    EXPECT_NE(ReadBytes(trash + "/info/run.sh.zip.trashinfo").find("\nPath=" + relative + "\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(home.Below(".local/share/Trash/files/run.sh.zip")));
}

} // namespace
} // namespace tx
