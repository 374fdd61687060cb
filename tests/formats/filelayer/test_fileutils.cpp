#include "formats/ExtFileStream.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "tests/formats/FileFlags.h"
#include "tests/formats/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace tx {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

bool XattrsWork(const std::string& path) {
    return ::setxattr(path.c_str(), "user.txprobe", "1", 1, 0) == 0 &&
           ::removexattr(path.c_str(), "user.txprobe") == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TFileTime MTimeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return TimespecToFileTime(st.st_mtim);
}

TEST(FileAttributes, MapOntoPermissionsNamesAndXattr) {
    TempDir dir;
    std::string f = dir / "a.txt";
    WriteFile(f, "x");
    ::chmod(f.c_str(), 0664);
    uint32_t attr = 0;
    ASSERT_EQ(GetFileAttr(f, attr), 0);
    EXPECT_EQ(attr, faArchive);

    ASSERT_EQ(SetFileAttr(f, faReadOnly | faArchive), 0);
    EXPECT_EQ(ModeOf(f), 0444u);
    ASSERT_EQ(GetFileAttr(f, attr), 0);
    EXPECT_EQ(attr, faReadOnly | faArchive);
    ASSERT_EQ(SetFileAttr(f, faArchive), 0);
    EXPECT_EQ(ModeOf(f), 0644u);

    if (XattrsWork(f)) {
        ASSERT_EQ(SetFileAttr(f, faSysFile | faReadOnly), 0);
        ASSERT_EQ(GetFileAttr(f, attr), 0);
        EXPECT_EQ(attr, faSysFile | faReadOnly);
        ASSERT_EQ(SetFileAttr(f, faNormal), 0);
        ASSERT_EQ(GetFileAttr(f, attr), 0);
        EXPECT_EQ(attr, 0u);
        // Back to the plain state: no attribute is left on the file.
        ASSERT_EQ(SetFileAttr(f, faArchive), 0);
        EXPECT_LT(::getxattr(f.c_str(), "user.DOSATTRIB", nullptr, 0), 0);
    }

    std::string hidden = dir / ".hidden";
    WriteFile(hidden, "");
    ASSERT_EQ(GetFileAttr(hidden, attr), 0);
    EXPECT_EQ(attr, faHidden | faArchive);
    ASSERT_EQ(GetFileAttr(dir.path(), attr), 0);
    EXPECT_EQ(attr, faDirectory);
    std::string link = dir / "link";
    ASSERT_EQ(::symlink(f.c_str(), link.c_str()), 0);
    ASSERT_EQ(GetFileAttr(link, attr, false), 0);
    EXPECT_TRUE(attr & faReparsePoint);
    EXPECT_TRUE(IsReparsePoint(link));
    EXPECT_FALSE(IsReparsePoint(f));
}

TEST(FileAttributes, ChangeOnlyTouchesGivenBits) {
    TempDir dir;
    std::string f = dir / "b";
    WriteFile(f, "");
    EXPECT_EQ(ChangeFileAttributes(dir / "missing", faReadOnly, false), ENOENT);
    ASSERT_EQ(ChangeFileAttributes(f, faReadOnly, false), 0);
    uint32_t attr = 0;
    GetFileAttr(f, attr);
    EXPECT_EQ(attr, faReadOnly | faArchive);
    ASSERT_EQ(ChangeFileAttributes(f, faReadOnly, true), 0);
    GetFileAttr(f, attr);
    EXPECT_EQ(attr, faArchive);
}

TEST(FileTimestamps, FutureDateGuard) {
    TempDir dir;
    std::string f = dir / "t";
    WriteFile(f, "");
    TFileTime now = NowFileTime();
    const TFileTime hour = 3600 * kFileTimePerSecond;
    struct Case {
        TFileTime set;
        bool guard;
        int rc;
        bool becomesNow;
    };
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
    ASSERT_EQ(SetFileTimestamps(f, invalid), 0);
    EXPECT_NEAR(MTimeOf(f), NowFileTime(), 60 * kFileTimePerSecond);
}

TEST(FileData, ReadsSizeTimesAttributesAndMode) {
    TempDir dir;
    std::string f = dir / "data.bin";
    WriteFile(f, std::string(1234, 'z'));
    ::chmod(f.c_str(), 0640);
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1600000000);
    ASSERT_EQ(SetFileTimestamps(f, ts), 0);
    TFileData data;
    ASSERT_TRUE(GetFileData(f, data));
    EXPECT_EQ(data.FileName, "data.bin");
    EXPECT_EQ(data.FullPath, f);
    EXPECT_EQ(data.FileSize, 1234);
    EXPECT_EQ(data.FileMode, 0640u);
    EXPECT_EQ(data.FileAttr, faArchive);
    EXPECT_EQ(data.TimeStamps.LastWriteTime, UnixToFileTime(1600000000));
    EXPECT_TRUE(data.TimeStamps.Valid);
    EXPECT_FALSE(GetFileData(dir / "none", data));
    EXPECT_EQ(data.FileName, "none");
    EXPECT_EQ(data.FileSize, 0);
    EXPECT_FALSE(data.TimeStamps.Valid);
}

TEST(CopyFileWithTimes, CopiesContentTimeAndPermissions) {
    TempDir dir;
    std::string src = dir / "s.ini", dst = dir / "d.ini";
    WriteFile(src, "[Config]\nTop=1\n");
    ::chmod(src.c_str(), 0600);
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1500000000);
    SetFileTimestamps(src, ts);
    WriteFile(dst, "old and longer content");
    ::chmod(dst.c_str(), 0444);
    CopyFileWithTimes(src, dst, -1, 4); // a tiny buffer makes the loop turn
    EXPECT_EQ(ReadFile(dst), "[Config]\nTop=1\n");
    EXPECT_EQ(MTimeOf(dst), UnixToFileTime(1500000000));
    EXPECT_EQ(ModeOf(dst), 0600u);

    try {
        CopyFileWithTimes(dir / "missing", dst);
        FAIL() << "no exception";
    } catch (const ECopyError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_EQ(std::string(e.what()), "File not found: \"" + dir / "missing" + "\"");
    }
    EXPECT_THROW(CopyFileWithTimes(src, "/dev/full"), ECopyError);
    CopyFileWithTimes(src, src); // same name: nothing happens
    EXPECT_EQ(ReadFile(src), "[Config]\nTop=1\n");
}

TEST(CopyFileContent, Results) {
    TempDir dir;
    std::string src = dir / "s";
    WriteFile(src, test::SampleText(300000));
    EXPECT_EQ(CopyFileContent(src, dir / "d", 65536), 0);
    EXPECT_EQ(ReadFile(dir / "d"), ReadFile(src));
    EXPECT_EQ(CopyFileContent(src, "/dev/full"), ENOSPC);
    EXPECT_EQ(CopyFileContent(dir / "missing", dir / "d"), ENOENT);
    EXPECT_EQ(CopyFileContent(src, dir / "no/such/dir/d"), ENOENT);
    EXPECT_EQ(CopyFileContent(src, src), 0);
    EXPECT_EQ(ReadFile(src).size(), 300000u);
}

TEST(DeleteDirectoryTree, RemovesTreeButNeverFollowsLinks) {
    TempDir dir, outside;
    WriteFile(outside / "keep.txt", "keep");
    std::string root = dir / "root";
    ASSERT_EQ(ForceDirectories(root + "/a/b/c"), 0);
    WriteFile(root + "/a/b/c/f", "1");
    WriteFile(root + "/a/g", "2");
    ::chmod((root + "/a/g").c_str(), 0444);
    ::chmod((root + "/a/b").c_str(), 0555);
    ::symlink(outside.path().c_str(), (root + "/a/link").c_str());
    EXPECT_TRUE(DeleteDirectoryTree(root, false));
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_TRUE(IsDirectoryEmpty(root));
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");
    EXPECT_TRUE(DeleteDirectoryTree(root, true));
    EXPECT_FALSE(DirectoryExists(root));
}

TEST(DeleteDirectoryTree, UndeletableFileKeepsItsFolders) {
    TempDir dir;
    std::string root = dir / "root";
    ForceDirectories(root + "/a/b");
    ForceDirectories(root + "/other");
    WriteFile(root + "/a/b/locked", "1");
    WriteFile(root + "/other/free", "2");
    WriteFile(root + "/top", "3");
    test::ImmutableGuard lock(root + "/a/b/locked");
    if (!lock.active())
        GTEST_SKIP() << "the immutable flag cannot be set here";
    EXPECT_FALSE(DeleteDirectoryTree(root, true));
    EXPECT_TRUE(FileExists(root + "/a/b/locked"));
    EXPECT_FALSE(DirectoryExists(root + "/other"));
    EXPECT_FALSE(FileExists(root + "/top"));
}

TEST(DirectoryTests, EmptyAndMasks) {
    TempDir dir;
    EXPECT_TRUE(IsDirectoryEmpty(dir.path()));
    WriteFile(dir / "REPORT.GZ", "");
    EXPECT_FALSE(IsDirectoryEmpty(dir.path()));
    EXPECT_TRUE(FileMaskExists(dir.path(), "gz"));
    EXPECT_TRUE(FileMaskExists(dir.path(), ".gz"));
    EXPECT_FALSE(FileMaskExists(dir.path(), "gze"));
    EXPECT_EQ(ForceDirectories(dir / "x/y/z/"), 0);
    EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
    EXPECT_GT(GetDirectoryLastWriteTime(dir / "x"), 40000.0);
    EXPECT_EQ(GetDirectoryLastWriteTime(dir / "REPORT.GZ"), 0.0);
    EXPECT_EQ(GetFileLastWriteTime(dir / "missing"), 0.0);
}

TEST(CreateUtf8TextFile, WritesByteOrderMark) {
    TempDir dir;
    WriteFile(dir / "log.txt", "old content");
    ASSERT_EQ(CreateUtf8TextFile(dir / "log.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "log.txt"), "\xEF\xBB\xBF");
    EXPECT_EQ(CreateUtf8TextFile(dir / "no/dir/log.txt"), ENOENT);
}

TEST(ExtFileStream, ErrorsCarryCodeAndExpandedName) {
    TempDir dir;
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    try {
        TExtFileStream s("missing.txt", fmOpenRead | fmShareDenyNone);
        FAIL() << "no exception";
    } catch (const EExtFileStreamError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + dir / "missing.txt" + "\". No such file or directory");
    }
    std::filesystem::current_path(cwd);
    EXPECT_THROW(TExtFileStream(dir / "x/y", fmCreate), EExtFileStreamError);
    EXPECT_THROW(TWriteFileStream(dir.path(), true), EWriteFileStreamError);

    TExtFileStream full("/dev/full", fmOpenWrite);
    size_t actual = 99;
    EXPECT_EQ(full.Write("abc", 3, actual), ENOSPC);
    EXPECT_EQ(actual, 0u);
    TExtFileStream out(dir / "w", fmCreate);
    EXPECT_EQ(out.Write("abc", 3, actual), 0);
    EXPECT_EQ(actual, 3u);
    out.SetPosition(0);
    char buf[8];
    EXPECT_EQ(out.Read(buf, sizeof buf, actual), 0);
    EXPECT_EQ(actual, 3u);

    WriteFile(dir / "exists", "1");
    EXPECT_THROW(TWriteFileStream(dir / "exists", false), EWriteFileStreamError);
    TWriteFileStream replace(dir / "exists", true);
    EXPECT_EQ(replace.Size(), 0);
}

} // namespace
} // namespace tx
