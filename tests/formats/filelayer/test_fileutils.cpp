/*
 * Runs the file-layer helpers against real entries in a temporary directory. Attribute flags are
 * mapped onto permission bits, a leading dot in the name, symlink status and a "user.DOSATTRIB"
 * extended attribute. The tests also cover timestamp setting with its future-date guard, reading
 * file data, copying, deleting trees, directory queries and the file stream classes. Checks that
 * need extended attributes or the immutable flag are skipped when the filesystem refuses them.
 * Most helpers report failure by returning an errno value, which the tests compare directly with
 * ENOENT, ENOSPC or EINVAL.
 */
#include "formats/ExtFileStream.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "tests/common/TempDir.h"
#include "tests/formats/FileFlags.h"
#include "tests/formats/SampleData.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// True only if a probe attribute can be both written and removed, so the probe leaves nothing
// behind.
bool XattrsWork(const std::string& path) {
    return ::setxattr(path.c_str(), "user.txprobe", "1", 1, 0) == 0 &&
           ::removexattr(path.c_str(), "user.txprobe") == 0;
}

// The stat result is not checked; the zeroed struct makes a failed stat read as mode 0. The 07777
// mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TFileTime MTimeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Uses st_mtim so nanoseconds count when comparing with exact file times.
    return TimespecToFileTime(st.st_mtim);
}

TEST(FileAttributes, MapOntoPermissionsNamesAndXattr) {
    TempDir dir;
    std::string f = dir.File("a.txt");
    WriteBytes(f, "x");
    ::chmod(f.c_str(), 0664);
    uint32_t attr = 0;
    // A plain writable file reads as faArchive alone.
    ASSERT_EQ(GetFileAttr(f, attr), 0);
    EXPECT_EQ(attr, faArchive);

    // Setting faReadOnly clears every write bit (0664 becomes 0444). Clearing it grants write to
    // the owner only, giving 0644, so the group write bit is not restored.
    ASSERT_EQ(SetFileAttr(f, faReadOnly | faArchive), 0);
    EXPECT_EQ(ModeOf(f), 0444u);
    ASSERT_EQ(GetFileAttr(f, attr), 0);
    EXPECT_EQ(attr, faReadOnly | faArchive);
    ASSERT_EQ(SetFileAttr(f, faArchive), 0);
    EXPECT_EQ(ModeOf(f), 0644u);

    // faSysFile has no permission-bit equivalent, so it round-trips only through the stored
    // extended attribute.
    if (XattrsWork(f)) {
        ASSERT_EQ(SetFileAttr(f, faSysFile | faReadOnly), 0);
        ASSERT_EQ(GetFileAttr(f, attr), 0);
        EXPECT_EQ(attr, faSysFile | faReadOnly);
        ASSERT_EQ(SetFileAttr(f, faNormal), 0);
        ASSERT_EQ(GetFileAttr(f, attr), 0);
        EXPECT_EQ(attr, 0u);
        // Back to the plain state: no attribute is left on the file.
        ASSERT_EQ(SetFileAttr(f, faArchive), 0);
        // Returning to the plain faArchive state removes the stored attribute instead of writing a
        // default value.
        EXPECT_LT(::getxattr(f.c_str(), "user.DOSATTRIB", nullptr, 0), 0);
    }

    std::string hidden = dir.File(".hidden");
    WriteBytes(hidden, "");
    ASSERT_EQ(GetFileAttr(hidden, attr), 0);
    // A name starting with a dot reads as hidden in addition to the usual faArchive.
    EXPECT_EQ(attr, faHidden | faArchive);
    ASSERT_EQ(GetFileAttr(dir.Path().string(), attr), 0);
    // A directory reads as faDirectory only, without faArchive.
    EXPECT_EQ(attr, faDirectory);
    std::string link = dir.File("link");
    ASSERT_EQ(::symlink(f.c_str(), link.c_str()), 0);
    // The false argument makes the query look at the link itself rather than its target, which is
    // what produces faReparsePoint.
    ASSERT_EQ(GetFileAttr(link, attr, false), 0);
    EXPECT_TRUE(attr & faReparsePoint);
    EXPECT_TRUE(IsReparsePoint(link));
    EXPECT_FALSE(IsReparsePoint(f));
}

TEST(FileAttributes, ChangeOnlyTouchesGivenBits) {
    TempDir dir;
    std::string f = dir.File("b");
    WriteBytes(f, "");
    // A missing path returns ENOENT as the result. The last argument chooses between adding the
    // given bits (false) and removing them (true).
    EXPECT_EQ(ChangeFileAttributes(dir.File("missing"), faReadOnly, false), ENOENT);
    ASSERT_EQ(ChangeFileAttributes(f, faReadOnly, false), 0);
    uint32_t attr = 0;
    GetFileAttr(f, attr);
    // Only faReadOnly is added; the faArchive the file already had stays.
    EXPECT_EQ(attr, faReadOnly | faArchive);
    ASSERT_EQ(ChangeFileAttributes(f, faReadOnly, true), 0);
    GetFileAttr(f, attr);
    EXPECT_EQ(attr, faArchive);
}

// The entry as the attribute functions see and leave it: its mode and its stored value.
std::string AttrState(const std::string& path) {
    char text[64] = {};
    ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    return std::to_string(ModeOf(path)) + " " + (n < 0 ? "-" : std::string(text, n));
}

// UpdateFileAttr skips the writes only where they would change nothing: from every start
// it leaves a file exactly as SetFileAttr leaves its twin.
TEST(FileAttributes, UpdateEndsWhereSetEnds) {
    struct Case {
        const char* name;
        mode_t mode;
        const char* stored; // nullptr: no stored value
        uint32_t attr;
    };
    // Starting points include a group-writable read-only mode (0464), a stored value that is not a
    // number ("junk"), and a hidden flag asked for on a name without a leading dot. Names repeat,
    // so each case rebuilds its two files.
    const std::vector<Case> cases = {
        {"plain", 0644, nullptr, faArchive},
        {"plain", 0644, nullptr, faArchive | faReadOnly},
        {"plain", 0444, nullptr, faArchive},
        {"plain", 0464, nullptr, faArchive | faReadOnly},
        {"plain", 0644, "0x20", faArchive},
        {"plain", 0644, "0x24", faArchive | faSysFile},
        {"plain", 0644, "0x24", faArchive},
        {"plain", 0644, "junk", faArchive},
        {"plain", 0644, nullptr, faNormal},
        {".dot", 0644, nullptr, faArchive | faHidden},
        {".dot", 0644, nullptr, faArchive},
        {".dot", 0644, "0x22", faArchive | faHidden},
        {"plain", 0644, nullptr, faArchive | faHidden},
    };
    TempDir dir;
    if (!XattrsWork(dir.Path().string()))
        GTEST_SKIP() << "no extended attributes here";
    for (const auto& c : cases) {
        std::string where = std::string(c.name) + " " + std::to_string(c.mode) + " " +
                            (c.stored ? c.stored : "-") + " " + std::to_string(c.attr);
        std::string set = dir.File("set" + std::string(c.name));
        std::string update = dir.File("update" + std::string(c.name));
        // A dot name is made inside a directory named set.dot or update.dot. That gives the entry
        // itself a leading dot while keeping the two twins apart. mkdir fails harmlessly on later
        // passes.
        if (c.name[0] == '.') {
            ::mkdir(set.c_str(), 0755);
            ::mkdir(update.c_str(), 0755);
            set += "/.dot";
            update += "/.dot";
        }
        for (const std::string& f : {set, update}) {
            ::unlink(f.c_str());
            WriteBytes(f, "x");
            if (c.stored)
                ::setxattr(f.c_str(), "user.DOSATTRIB", c.stored, std::strlen(c.stored) + 1, 0);
            ::chmod(f.c_str(), c.mode);
        }
        ASSERT_EQ(SetFileAttr(set, c.attr), 0) << where;
        ASSERT_EQ(UpdateFileAttr(update, c.attr), 0) << where;
        // Both the mode and the stored value must match the twin, so UpdateFileAttr may skip
        // writes but must never end in a different state.
        EXPECT_EQ(AttrState(update), AttrState(set)) << where;
    }
    EXPECT_EQ(UpdateFileAttr(dir.File("missing"), faArchive), ENOENT);
}

TEST(FileTimestamps, FutureDateGuard) {
    TempDir dir;
    std::string f = dir.File("t");
    WriteBytes(f, "");
    TFileTime now = NowFileTime();
    // One hour in file-time ticks, used to place times relative to the current time.
    const TFileTime hour = 3600 * kFileTimePerSecond;
    struct Case {
        TFileTime set;
        bool guard;
        int rc;
        bool becomesNow;
    };
    // With the guard, 48 hours ahead and -1 are replaced by the current time while 12 hours ahead
    // is kept, so the cut-off lies between 12 and 48 hours. Without the guard, -1 fails with
    // EINVAL and a far-future time is stored as given.
    const std::vector<Case> cases = {
        {now + 48 * hour, true, 0, true},    {now + 12 * hour, true, 0, false},
        {now - 1000 * hour, true, 0, false}, {-1, true, 0, true},
        {-1, false, EINVAL, false},          {now + 48 * hour, false, 0, false},
    };
    for (const auto& c : cases) {
        TFileTimestamps ts;
        ts.Valid = true;
        ts.CreationTime = ts.LastAccessTime = ts.LastWriteTime = c.set;
        ASSERT_EQ(SetFileTimestamps(f, ts, c.guard), c.rc) << c.set;
        if (c.rc != 0)
            continue;
        if (c.becomesNow)
            EXPECT_NEAR(MTimeOf(f), now, 60 * kFileTimePerSecond);
        else
            EXPECT_EQ(MTimeOf(f), c.set);
    }
    TFileTimestamps invalid;
    // A default-constructed set of timestamps still succeeds, and the file ends up with the
    // current time.
    ASSERT_EQ(SetFileTimestamps(f, invalid), 0);
    EXPECT_NEAR(MTimeOf(f), NowFileTime(), 60 * kFileTimePerSecond);

    std::string dangling = dir.File("dangling");
    ASSERT_EQ(::symlink("no-such-target", dangling.c_str()), 0);
    TFileTimestamps old;
    old.Valid = true;
    old.LastAccessTime = old.LastWriteTime = UnixToFileTime(1000000000);
    // The call succeeds on a link whose target is missing. The lstat check shows the time landed
    // on the link itself.
    EXPECT_EQ(SetFileTimestamps(dangling, old), 0);
    struct stat st {};
    ::lstat(dangling.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST(FileData, ReadsSizeTimesAttributesAndMode) {
    TempDir dir;
    std::string f = dir.File("data.bin");
    WriteBytes(f, std::string(1234, 'z'));
    ::chmod(f.c_str(), 0640);
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1600000000);
    ASSERT_EQ(SetFileTimestamps(f, ts), 0);
    TFileData data;
    // FileName is the last path part, FullPath is the path as given, and FileMode keeps the exact
    // permission bits.
    ASSERT_TRUE(GetFileData(f, data));
    EXPECT_EQ(data.FileName, "data.bin");
    EXPECT_EQ(data.FullPath, f);
    EXPECT_EQ(data.FileSize, 1234);
    EXPECT_EQ(data.FileMode, 0640u);
    EXPECT_EQ(data.FileAttr, faArchive);
    EXPECT_EQ(data.TimeStamps.LastWriteTime, UnixToFileTime(1600000000));
    EXPECT_TRUE(data.TimeStamps.Valid);
    // On failure the name is still filled in, while size and timestamp validity are reset. So a
    // reused TFileData does not keep values from the earlier call.
    EXPECT_FALSE(GetFileData(dir.File("none"), data));
    EXPECT_EQ(data.FileName, "none");
    EXPECT_EQ(data.FileSize, 0);
    EXPECT_FALSE(data.TimeStamps.Valid);
}

TEST(CopyFileWithTimes, CopiesContentTimeAndPermissions) {
    TempDir dir;
    std::string src = dir.File("s.ini"), dst = dir.File("d.ini");
    WriteBytes(src, "[Config]\nTop=1\n");
    ::chmod(src.c_str(), 0600);
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1500000000);
    SetFileTimestamps(src, ts);
    // The destination is longer and read-only, so the copy has to replace a read-only file and
    // leave none of the old tail. Afterwards it carries the source's time and mode 0600.
    WriteBytes(dst, "old and longer content");
    ::chmod(dst.c_str(), 0444);
    CopyFileWithTimes(src, dst, -1, 4); // a tiny buffer makes the loop turn
    EXPECT_EQ(ReadBytes(dst), "[Config]\nTop=1\n");
    EXPECT_EQ(MTimeOf(dst), UnixToFileTime(1500000000));
    EXPECT_EQ(ModeOf(dst), 0600u);

    try {
        // A missing source throws ECopyError carrying ENOENT and a message that quotes the path.
        CopyFileWithTimes(dir.File("missing"), dst);
        FAIL() << "no exception";
    } catch (const ECopyError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_EQ(std::string(e.what()), "File not found: \"" + dir.File("missing") + "\"");
    }
    // A write failure on a full device throws instead of returning a code.
    EXPECT_THROW(CopyFileWithTimes(src, "/dev/full"), ECopyError);
    CopyFileWithTimes(src, src); // same name: nothing happens
    EXPECT_EQ(ReadBytes(src), "[Config]\nTop=1\n");
}

TEST(CopyFileContent, Results) {
    TempDir dir;
    std::string src = dir.File("s");
    WriteBytes(src, test::SampleText(300000));
    // Unlike CopyFileWithTimes, this function returns errno values: ENOSPC for a full device, and
    // ENOENT for a missing source or a missing destination directory.
    EXPECT_EQ(CopyFileContent(src, dir.File("d"), 65536), 0);
    EXPECT_EQ(ReadBytes(dir.File("d")), ReadBytes(src));
    EXPECT_EQ(CopyFileContent(src, "/dev/full"), ENOSPC);
    EXPECT_EQ(CopyFileContent(dir.File("missing"), dir.File("d")), ENOENT);
    EXPECT_EQ(CopyFileContent(src, dir.File("no/such/dir/d")), ENOENT);
    // Copying a file onto itself returns 0 and leaves all 300000 bytes in place.
    EXPECT_EQ(CopyFileContent(src, src), 0);
    EXPECT_EQ(ReadBytes(src).size(), 300000u);
}

TEST(DeleteDirectoryTree, RemovesTreeButNeverFollowsLinks) {
    TempDir dir, outside;
    WriteBytes(outside.File("keep.txt"), "keep");
    std::string root = dir.File("root");
    ASSERT_EQ(ForceDirectories(root + "/a/b/c"), 0);
    WriteBytes(root + "/a/b/c/f", "1");
    WriteBytes(root + "/a/g", "2");
    ::chmod((root + "/a/g").c_str(), 0444);
    ::chmod((root + "/a/b").c_str(), 0555);
    ::symlink(outside.Path().string().c_str(), (root + "/a/link").c_str());
    // The second argument decides whether the root itself goes: false empties it, true removes it
    // too.
    EXPECT_TRUE(DeleteDirectoryTree(root, false));
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_TRUE(IsDirectoryEmpty(root));
    EXPECT_EQ(ReadBytes(outside.File("keep.txt")), "keep");
    EXPECT_TRUE(DeleteDirectoryTree(root, true));
    EXPECT_FALSE(DirectoryExists(root));
}

TEST(DeleteDirectoryTree, UndeletableFileKeepsItsFolders) {
    TempDir dir;
    std::string root = dir.File("root");
    ForceDirectories(root + "/a/b");
    ForceDirectories(root + "/other");
    WriteBytes(root + "/a/b/locked", "1");
    WriteBytes(root + "/other/free", "2");
    WriteBytes(root + "/top", "3");
    // The guard sets the immutable flag on one file, which makes it undeletable even for its
    // owner.
    test::ImmutableGuard lock(root + "/a/b/locked");
    if (!lock.active())
        GTEST_SKIP() << "the immutable flag cannot be set here";
    // The call reports failure but keeps deleting everything else. Only the locked file and the
    // directories above it remain.
    EXPECT_FALSE(DeleteDirectoryTree(root, true));
    EXPECT_TRUE(FileExists(root + "/a/b/locked"));
    EXPECT_FALSE(DirectoryExists(root + "/other"));
    EXPECT_FALSE(FileExists(root + "/top"));
}

TEST(DirectoryTests, EmptyAndMasks) {
    TempDir dir;
    EXPECT_TRUE(IsDirectoryEmpty(dir.Path().string()));
    WriteBytes(dir.File("REPORT.GZ"), "");
    EXPECT_FALSE(IsDirectoryEmpty(dir.Path().string()));
    // The extension match ignores case and accepts the extension with or without its dot. "gze"
    // does not match ".GZ".
    EXPECT_TRUE(FileMaskExists(dir.Path().string(), "gz"));
    EXPECT_TRUE(FileMaskExists(dir.Path().string(), ".gz"));
    EXPECT_FALSE(FileMaskExists(dir.Path().string(), "gze"));
    // A trailing slash is accepted, and every missing level is created.
    EXPECT_EQ(ForceDirectories(dir.File("x/y/z/")), 0);
    EXPECT_TRUE(DirectoryExists(dir.File("x/y/z")));
    EXPECT_GT(GetDirectoryLastWriteTime(dir.File("x")), 40000.0);
    // A path that is a file, or a missing file, gives 0.0 rather than an error.
    EXPECT_EQ(GetDirectoryLastWriteTime(dir.File("REPORT.GZ")), 0.0);
    EXPECT_EQ(GetFileLastWriteTime(dir.File("missing")), 0.0);
}

TEST(CreateUtf8TextFile, WritesByteOrderMark) {
    TempDir dir;
    WriteBytes(dir.File("log.txt"), "old content");
    ASSERT_EQ(CreateUtf8TextFile(dir.File("log.txt")), 0);
    // Any existing content is truncated, leaving only the three UTF-8 byte-order-mark bytes.
    EXPECT_EQ(ReadBytes(dir.File("log.txt")), "\xEF\xBB\xBF");
    EXPECT_EQ(CreateUtf8TextFile(dir.File("no/dir/log.txt")), ENOENT);
}

TEST(ExtFileStream, ErrorsCarryCodeAndExpandedName) {
    TempDir dir;
    std::string cwd = std::filesystem::current_path().string();
    // A relative name is opened here so the error text can be checked for the expanded absolute
    // path.
    std::filesystem::current_path(dir.Path().string());
    try {
        TExtFileStream s("missing.txt", fmOpenRead | fmShareDenyNone);
        FAIL() << "no exception";
    } catch (const EExtFileStreamError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir.File("missing.txt") +
                                             "\". No such file or directory");
    }
    // Restores the working directory so later tests resolve relative paths as before.
    std::filesystem::current_path(cwd);
    EXPECT_THROW(TExtFileStream(dir.File("x/y"), fmCreate), EExtFileStreamError);
    // TWriteFileStream throws its own exception type, here for a path that is a directory.
    EXPECT_THROW(TWriteFileStream(dir.Path().string(), true), EWriteFileStreamError);

    TExtFileStream full("/dev/full", fmOpenWrite);
    size_t actual = 99;
    // A failed write returns ENOSPC and sets actual to 0, overwriting the 99 set beforehand.
    EXPECT_EQ(full.Write("abc", 3, actual), ENOSPC);
    EXPECT_EQ(actual, 0u);
    TExtFileStream out(dir.File("w"), fmCreate);
    EXPECT_EQ(out.Write("abc", 3, actual), 0);
    EXPECT_EQ(actual, 3u);
    out.SetPosition(0);
    char buf[8];
    // Reading past the end is not an error: 8 bytes are asked for, 3 are returned.
    EXPECT_EQ(out.Read(buf, sizeof buf, actual), 0);
    EXPECT_EQ(actual, 3u);

    WriteBytes(dir.File("exists"), "1");
    // The second argument decides whether an existing file may be replaced. When it may, the file
    // is truncated to size 0.
    EXPECT_THROW(TWriteFileStream(dir.File("exists"), false), EWriteFileStreamError);
    TWriteFileStream replace(dir.File("exists"), true);
    EXPECT_EQ(replace.Size(), 0);
}

} // namespace
} // namespace tx
