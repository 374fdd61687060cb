/*
 * Builds a fake sysfs block tree and a mounts table in a temp folder, and checks that IsUsbDrive
 * answers from the bus of the device behind a path's mount. Device makes each device folder and
 * its block links, Slave links a mapped device to its member through slaves, and OnUsb hands the
 * mounts file and the block folder to IsUsbDrive. Missing sources must give false.
 */
#include "platform/UsbDrive.h"
#include "tests/common/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

// A sysfs tree in which sdb sits on a USB controller and sda on SATA; dm-0 is a mapped
// device built on sdb1 and md0 one built on sda1.
class UsbDrive : public testing::Test {
protected:
    void SetUp() override {
        Device("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/block/sdb", "sdb1");
        Device("pci0000:00/0000:00:17.0/ata1/host0/block/sda", "sda1");
        Device("virtual/block/dm-0", "");
        Device("virtual/block/md0", "");
        Slave("dm-0", "sdb1");
        Slave("md0", "sda1");
        // The lines follow the /proc/mounts layout of device, mount point, type, options and two
        // numbers.
        WriteBytes(FRoot.File("mounts"), "/dev/sda1 / ext4 rw 0 0\n"
                                         "/dev/sdb1 /media/ann/STICK vfat rw 0 0\n"
                                         "/dev/dm-0 /media/ann/crypt ext4 rw 0 0\n"
                                         "/dev/md0 /srv ext4 rw 0 0\n"
                                         "server:/export /mnt/nfs nfs rw 0 0\n");
    }

    void Device(const std::string& path, const std::string& partition) {
        fs::path target = FRoot.Path() / "devices" / path;
        fs::create_directories(target / "slaves");
        fs::create_directories(FRoot.Path() / "block");
        // block/<name> links to the device folder, whose path below devices names the bus, for
        // example usb2 for sdb.
        fs::create_symlink(target, FRoot.Path() / "block" / target.filename());
        if (!partition.empty()) {
            fs::create_directories(target / partition);
            fs::create_symlink(target / partition, FRoot.Path() / "block" / partition);
        }
    }

    void Slave(const std::string& device, const std::string& member) {
        // canonical resolves the block link, so the slave link lands in the real device folder,
        // for example devices/virtual/block/dm-0/slaves/sdb1.
        fs::create_symlink(FRoot.Path() / "block" / member,
                           fs::canonical(FRoot.Path() / "block" / device) / "slaves" / member);
    }

    bool OnUsb(const std::string& path) {
        // The labels file does not exist, so only the mounts table decides.
        VolumeSource volumes(FRoot.File("mounts"), FRoot.File("no-labels"));
        return IsUsbDrive(path, volumes, FRoot.File("block"));
    }

    TempDir FRoot;
};

TEST_F(UsbDrive, AnswersByTheBusOfTheDevice) {
    struct Case {
        const char* path;
        bool usb;
    };
    const Case cases[] = {
        {"/media/ann/STICK/Tresorix/bin/", true},
        {"/media/ann/STICK", true},
        {"/media/ann/crypt/x", true},
        {"/media/ann/STICKER", false},
        {"/home/ann", false},
        {"/srv/data", false},
        {"/mnt/nfs/x", false},
        {"relative/path", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnUsb(c.path), c.usb) << c.path;
}

TEST(UsbDriveSystem, FailuresGiveFalse) {
    VolumeSource none("/nonexistent/mounts", "/nonexistent/labels");
    EXPECT_FALSE(IsUsbDrive("/home", none));
    EXPECT_FALSE(IsUsbDrive("/", VolumeSource::System(), "/nonexistent/block"));
}

} // namespace
} // namespace tx
