// Which mounted volumes the folder dialog offers under "Computer" and "Network", read
// from a mount table written for the test.

#include "../../common/TempDir.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tx {
namespace {

namespace fs = std::filesystem;

struct TVolumeCase {
    const char* Line; // of the mount table
    bool Storage;     // holds the user's files
    bool Network;
};

const TVolumeCase kVolumes[] = {
    {"/dev/sda1 / ext4 rw 0 0", true, false},
    {"/dev/sdb1 /media/ann/STICK vfat rw 0 0", true, false},
    {"server:/export /srv/nfs nfs4 rw 0 0", true, true},
    {"//nas/mail /srv/nas cifs rw 0 0", true, true},
    {"ann@host: /srv/ssh fuse.sshfs rw 0 0", true, true},
    {"proc /proc proc rw 0 0", false, false},
    {"tmpfs /run tmpfs rw 0 0", false, false},
    {"/dev/loop3 /snap/core/1 squashfs ro 0 0", false, false},
    // An old table without the type still names a volume.
    {"/dev/sdc1 /media/old", true, false},
};

class VolumeKinds : public testing::TestWithParam<TVolumeCase> {};

TEST_P(VolumeKinds, StorageAndNetwork) {
    test::TempDir temp;
    test::WriteBytes(temp.File("mounts"), std::string(GetParam().Line) + "\n");
    const auto volumes = VolumeSource(temp.File("mounts"), temp.File("labels")).Mounted();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(IsStorageVolume(volumes[0]), GetParam().Storage);
    EXPECT_EQ(IsNetworkVolume(volumes[0]), GetParam().Network);
}

INSTANTIATE_TEST_SUITE_P(MountTable, VolumeKinds, testing::ValuesIn(kVolumes));

// The desktop's gvfs folder first, then network volumes; places that do not exist are left
// out, and gvfs's own mount is not listed twice.
TEST(NetworkPlaces, ExistingPlacesInOrder) {
    test::TempDir temp;
    const std::string share = temp.File("share");
    fs::create_directories(temp.File("run/gvfs"));
    fs::create_directories(share);
    test::WriteBytes(temp.File("mounts"), "gvfsd-fuse " + temp.File("run/gvfs") +
                                              " fuse.gvfsd-fuse rw 0 0\n//nas/mail " + share +
                                              " cifs rw 0 0\nserver:/x " + temp.File("gone") +
                                              " nfs rw 0 0\n");
    const auto volumes = VolumeSource(temp.File("mounts"), temp.File("labels")).Mounted();
    auto places = NetworkPlaces(volumes, temp.File("run"));
    std::erase_if(places, [](const std::string& p) { return p == "/media" || p == "/mnt"; });
    EXPECT_EQ(places, (std::vector<std::string>{temp.File("run/gvfs"), share}));
}

} // namespace
} // namespace tx
