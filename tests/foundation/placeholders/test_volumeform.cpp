/*
 * Tests the volume form :label:/rest of a path against a mount table and a folder of label links
 * built in a temporary folder. ResolveVolume turns the form into a mounted path and asks a
 * callback when the medium is missing. ToVolumeForm turns either form into the other, and
 * ExpandLogName fills log names from the destination's mount point and label. Every call reads its
 * volumes through the VolumeSource that Volumes builds from the two files.
 */
#include "foundation/PlaceHolders.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tx {
namespace {

namespace fs = std::filesystem;

// A mount table and a label folder as the system keeps them: label names escaped the udev
// way, mount points escaped the mount-table way, one device reached through an alias.
class VolumeForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test name keep folders of different tests and runs apart; stale
        // contents are removed first.
        root_ = fs::temp_directory_path() /
                ("tx-volumes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "dev/mapper");
        fs::create_directories(root_ / "by-label");
        for (const char* device : {"sda2", "sdb1", "sdc1", "sdd1", "dm-0"})
            std::ofstream(root_ / "dev" / device).put('\0');
        // The mapper link lets the mount line reach dm-0 by a different path from the one its
        // label link uses.
        fs::create_symlink("../dm-0", root_ / "dev/mapper/vault");
        Label("ROOT", "sda2");
        Label("STICK", "sdb1");
        Label("My\\x20Vault", "dm-0");
        Label("Übung", "sdd1");
        std::string dev = (root_ / "dev").string();
        // proc and the NFS export have no device file and no label. /home is mounted from sdc1,
        // which has no label until a test adds one.
        std::ofstream(root_ / "mounts")
            << dev << "/sda2 / ext4 rw,relatime 0 0\n"
            << "proc /proc proc rw 0 0\n"
            << dev << "/sdc1 /home ext4 rw 0 0\n"
            << dev << "/sdb1 /media/ann/STICK vfat rw 0 0\n"
            << dev << "/sdd1 /media/ann/Übung vfat rw 0 0\n"
            << dev << "/mapper/vault /media/ann/My\\040Vault ext4 rw 0 0\n"
            << "server:/export /mnt/nfs nfs4 rw 0 0\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    void Label(const std::string& name, const std::string& device) {
        // The relative target climbs from by-label into dev.
        fs::create_symlink("../dev/" + device, root_ / "by-label" / name);
    }
    VolumeSource Volumes() const {
        return VolumeSource((root_ / "mounts").string(), (root_ / "by-label").string());
    }

    fs::path root_;
};

TEST_F(VolumeForm, ResolveVolume) {
    const struct {
        const char* path;
        VolumeResolution result;
        const char* resolved;
        const char* label;
    } cases[] = {
        {"", vrUnavailable, "", ""},
        {"/media/ann/STICK/Mail", vrNotVolumeForm, "/media/ann/STICK/Mail", ""},
        {":stick:/Mail/Inbox", vrResolved, "/media/ann/STICK/Mail/Inbox", "stick"},
        {":STICK:/", vrResolved, "/media/ann/STICK/", "STICK"},
        {":ROOT:/srv/x", vrResolved, "/srv/x", "ROOT"},
        {":My Vault:/a b", vrResolved, "/media/ann/My Vault/a b", "My Vault"},
        {":übung:/a", vrResolved, "/media/ann/Übung/a", "übung"},
        {":Gone:/Mail", vrUnavailable, ":Gone:/Mail", ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path, label;
        // A path not in volume form is returned as is. A found label resolves to its mount point
        // plus the rest, matched ignoring case even for Ü, and label returns the spelling given.
        // The root mount gives /srv/x with no double slash, and an unknown label leaves the path
        // unchanged and the label empty.
        EXPECT_EQ(ResolveVolume(path, label, nullptr, Volumes()), c.result) << c.path;
        EXPECT_EQ(path, c.resolved);
        EXPECT_EQ(label, c.label);
    }
}

TEST_F(VolumeForm, MissingMediumIsAskedForUntilCancelled) {
    std::vector<std::string> messages;
    std::string path = ":Backup-Stick:/Mail", label;
    // Returning false cancels, so ResolveVolume gives up after one message.
    auto cancel = [&](const std::string& message) {
        messages.push_back(message);
        return false;
    };
    EXPECT_EQ(ResolveVolume(path, label, cancel, Volumes()), vrUnavailable);
    EXPECT_EQ(path, ":Backup-Stick:/Mail");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Volume \"Backup-Stick\" not found!\nPlease insert medium!");
    // ResolvedPath also returns the unchanged volume form when the prompt cancels.
    EXPECT_EQ(ResolvedPath(path, cancel, Volumes()), ":Backup-Stick:/Mail");

    // The user plugs the stick in and chooses Retry: the medium is looked for again.
    auto insertAndRetry = [&](const std::string&) {
        // The new label points at sdc1, which is mounted at /home, and the retried lookup finds it
        // through the same VolumeSource and resolves there.
        Label("Backup-Stick", "sdc1");
        return true;
    };
    EXPECT_EQ(ResolveVolume(path, label, insertAndRetry, Volumes()), vrResolved);
    EXPECT_EQ(path, "/home/Mail");
}

TEST_F(VolumeForm, ToVolumeFormTogglesBetweenBothForms) {
    const struct {
        const char* path;
        const char* result;
        const char* message;
    } cases[] = {
        {"/media/ann/STICK/Mail", ":STICK:/Mail", ""},
        {"/media/ann/STICK", ":STICK:/", ""},
        {":STICK:/Mail", "/media/ann/STICK/Mail", ""},
        {"/media/ann/My Vault/x", ":My Vault:/x", ""},
        {"/srv/data", ":ROOT:/srv/data", ""},
        // A sibling whose name begins like the mount point is not on that volume.
        {"/media/ann/STICK2/Mail", ":ROOT:/media/ann/STICK2/Mail", ""},
        {":Gone:/Mail", ":Gone:/Mail", ""},
        {"/home/ann/Mail", "/home/ann/Mail", "No volume name available for /home"},
        {"/mnt/nfs/Mail", "/mnt/nfs/Mail", "No volume name available for /mnt/nfs"},
        {"Mail", "Mail", "No volume name available for Mail"},
    };
    for (const auto& c : cases) {
        // A plain path takes the label of the longest mount point it lies under, so STICK2 falls
        // to ROOT, while a volume form goes back to its mounted path. An unknown label stays as it
        // is, and a mount without a label or a relative path keeps the path and gives the reason
        // in message.
        VolumeFormChange change = ToVolumeForm(c.path, Volumes());
        EXPECT_EQ(change.path, c.result) << c.path;
        EXPECT_EQ(change.message, c.message) << c.path;
    }
}

TEST_F(VolumeForm, LogNamesOfADestination) {
    // This fixture installs no clock, so the test sets one here and clears it at the end.
    FixedClock clock({2019, 7, 1, 6, 30, 0});
    SetCurrentClock(&clock);
    const struct {
        const char* destination;
        const char* expected;
    } cases[] = {
        {"/media/ann/STICK/Backup", "2019-07|2019-27|063000|/media/ann/STICK|STICK"},
        {":stick:/Backup", "2019-07|2019-27|063000||stick"},
        {":Gone:/Backup", "2019-07|2019-27|063000||"},
        {"/mnt/nfs/Backup", "2019-07|2019-27|063000|/mnt/nfs|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandLogName("%yam%|%YAW%|%time%|%drive%|%volume%", c.destination, Volumes()),
                  c.expected)
            << c.destination;
    // %dest% inserts the destination as given.
    EXPECT_EQ(ExpandLogName("%date%-%dest%.log", "/b", Volumes()), "2019-07-01-/b.log");
    SetCurrentClock(nullptr);
}

} // namespace
} // namespace tx
