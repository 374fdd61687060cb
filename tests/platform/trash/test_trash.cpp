// The trash of the file system an item lies on: the home trash for the home's file
// system, the trash at the top directory of any other (a USB drive), never a copy.

#include "platform/Trash.h"
#include "tests/common/TempDir.h"
#include "tests/platform/trash/MountedTmpfs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Trash folder names carry the effective user id; for user 1000 the expected folder is
// .Trash-1000.
const std::string kUid = std::to_string(::geteuid());
// A name that the record must percent-encode: a blank, "%" and a UTF-8 "ü".
const std::string kItem = "Mail dir/M\xC3\xBCll %.txt";
// kEncoded is kItem with the blank written as %20, the percent sign as %25 and each byte of the
// two-byte letter as %XX, while the slash stays.
const std::string kEncoded = "Mail%20dir/M%C3%BCll%20%25.txt";

// Returns only the permission bits, sticky bit included, of the path itself. lstat does not follow
// a link, and a failed call leaves st zeroed, which gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// One table row: Why names the case in the output, Prepare lays out the top directory before the
// move, and Trash is the expected trash folder relative to top.
struct TopDirCase {
    const char* Why;
    std::function<void(const std::string& top)> Prepare;
    std::string Trash; // below the top directory; empty: refused
};

// Makes GoogleTest print a row by its Why text instead of its raw bytes.
void PrintTo(const TopDirCase& c, std::ostream* os) {
    *os << c.Why;
}

class TopDirTrash : public testing::TestWithParam<TopDirCase> {};

// The top directory is a folder of the test's own: the rules for choosing the trash do
// not depend on a second file system.
TEST_P(TopDirTrash, ChoosesTheTrashAndRecordsTheRelativePath) {
    const TopDirCase& c = GetParam();
    TempDir dir;
    const std::string top = dir.File("top");
    fs::create_directories(top + "/Mail dir");
    WriteBytes(top + "/" + kItem, "mail");
    c.Prepare(top);
    const fs::path elsewhere = dir.Path() / "elsewhere";

    const int rc = Internal::MoveToTopDirTrash(top + "/" + kItem, top);
    // A refused move must leave the item where it was and put nothing into elsewhere, the folder
    // that the link case points at.
    if (c.Trash.empty()) {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(ReadBytes(top + "/" + kItem), "mail");
        EXPECT_TRUE(fs::is_empty(elsewhere));
        return;
    }
    ASSERT_EQ(rc, 0);
    const std::string trash = top + "/" + c.Trash;
    EXPECT_FALSE(fs::exists(top + "/" + kItem));
    EXPECT_EQ(ReadBytes(trash + "/files/M\xC3\xBCll %.txt"), "mail");
    const std::string info = ReadBytes(trash + "/info/M\xC3\xBCll %.txt.trashinfo");
    // rfind from position 0 matches only at the start, so the record must begin with the header,
    // the encoded relative path and the date key.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + kEncoded + "\nDeletionDate=", 0), 0u) << info;
    // The trash and both of its subfolders must be mode 0700, even when the trash is a per-user
    // folder inside a world-writable shared .Trash.
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"})
        EXPECT_EQ(ModeOf(folder), 0700u) << folder;
}

// Every row makes elsewhere beside top, so the emptiness check after a refused move always has a
// folder to look at.
void NoShared(const std::string& top) {
    fs::create_directories(fs::path(top).parent_path() / "elsewhere");
}

// Makes a shared .Trash with the given mode: 01777 is world-writable with the sticky bit, and 0777
// is the same without it.
void SharedTrash(const std::string& top, mode_t mode) {
    NoShared(top);
    fs::create_directories(top + "/.Trash");
    ::chmod((top + "/.Trash").c_str(), mode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TopDirTrash,
    testing::Values(
        TopDirCase{"no shared trash: the user's own one is made", NoShared, ".Trash-" + kUid},
        TopDirCase{"a sticky shared trash takes a folder per user",
                   [](const std::string& top) { SharedTrash(top, 01777); }, ".Trash/" + kUid},
        TopDirCase{"a shared trash without the sticky bit is not used",
                   [](const std::string& top) { SharedTrash(top, 0777); }, ".Trash-" + kUid},
        TopDirCase{"a shared trash that is a link is not used",
                   [](const std::string& top) {
                       SharedTrash(top, 0777);
                       fs::rename(top + "/.Trash", top + "/real");
                       ::chmod((top + "/real").c_str(), 01777);
                       fs::create_directory_symlink("real", top + "/.Trash");
                   },
                   ".Trash-" + kUid},
        TopDirCase{"the user's trash a link to elsewhere: refused, nothing moves",
                   [](const std::string& top) {
                       // Following this link would put the item outside top, so the move must be
                       // refused.
                       NoShared(top);
                       fs::create_directory_symlink(fs::path(top).parent_path() / "elsewhere",
                                                    top + "/.Trash-" + kUid);
                   },
                   ""},
        TopDirCase{"the user's trash a file: refused",
                   [](const std::string& top) {
                       NoShared(top);
                       WriteBytes(top + "/.Trash-" + kUid, "");
                   },
                   ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TopDirTrash, ItemOutsideTheTopDirectoryIsRefused) {
    TempDir dir;
    WriteBytes(dir.File("a"), "a");
    // EINVAL when the item does not lie below top: b is a sibling, and a is the item itself.
    EXPECT_EQ(Internal::MoveToTopDirTrash(dir.File("a"), dir.File("b")), EINVAL);
    EXPECT_EQ(Internal::MoveToTopDirTrash(dir.File("a"), dir.File("a")), EINVAL);
    // An empty top gives ENOENT instead, and the file stays in place in all three calls.
    EXPECT_EQ(Internal::MoveToTopDirTrash(dir.File("a"), ""), ENOENT);
    EXPECT_TRUE(fs::exists(dir.File("a")));
}

TEST(Trash, EachFileSystemHasItsOwnTrash) {
    TempDir dir;
    const std::string usb = dir.File("usb");
    // A 1 MB tmpfs stands for the drive, and the test is skipped when mounting fails, for example
    // without root.
    test::MountedTmpfs tmpfs(usb, "size=1m");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no second file system (mount: " << std::strerror(tmpfs.Error())
                     << "); the table TopDirTrash covers the choice of the trash";
    ::setenv("XDG_DATA_HOME", dir.File("share").c_str(), 1);
    // XDG_DATA_HOME points into the temp folder, so the home trash lands in share/Trash and not in
    // the real home.
    fs::create_directories(usb + "/backup/Mail dir");
    WriteBytes(usb + "/backup/" + kItem, "on the drive");
    WriteBytes(dir.File("home file"), "at home");

    // TopDirOf gives the mount point both for a file below it and for the mount point itself.
    EXPECT_EQ(Internal::TopDirOf(usb + "/backup/" + kItem), usb);
    EXPECT_EQ(Internal::TopDirOf(usb), usb);
    EXPECT_EQ(MoveToTrash(usb + "/backup/" + kItem), 0);
    EXPECT_EQ(MoveToTrash(dir.File("home file")), 0);
    ::unsetenv("XDG_DATA_HOME");

    const std::string usbTrash = usb + "/.Trash-" + kUid;
    EXPECT_EQ(ReadBytes(usbTrash + "/files/M\xC3\xBCll %.txt"), "on the drive");
    // The drive's record holds the path relative to the drive's top, backup/…, while the home
    // record holds the absolute path.
    EXPECT_NE(ReadBytes(usbTrash + "/info/M\xC3\xBCll %.txt.trashinfo")
                  .find("\nPath=backup/" + kEncoded + "\n"),
              std::string::npos);
    EXPECT_EQ(ReadBytes(dir.File("share/Trash/files/home file")), "at home");
    EXPECT_NE(ReadBytes(dir.File("share/Trash/info/home file.trashinfo"))
                  .find("\nPath=" + dir.Path().string() + "/home%20file\n"),
              std::string::npos);
    // Only the drive's trash holds the drive's file: nothing was copied across.
    EXPECT_FALSE(fs::exists(dir.File("share/Trash/files/M\xC3\xBCll %.txt")));
}

} // namespace
} // namespace tx
