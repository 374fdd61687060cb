/*
 * Tests reading the central directory with TZipRead from archives made by WriteArchive. It covers
 * names and header fields, codes for damaged end records and central headers, the open error for a
 * missing archive, a directory split over segments, and names that need the password. The probes
 * ProbeEncryptedNames, LastSegmentNumber and ReadZipCopyInfo are checked as well.
 */
#include "ZipFixtures.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/ZipNames.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tx::test {
namespace {

// The reader is built inside the try, so open errors from the constructor are caught as well as
// those of ReadDirectory; 0 means both succeeded.
uint32_t DirectoryError(const std::string& path, const std::string& password = {}) {
    try {
        TZipRead zip(path, password, 3);
        zip.ReadDirectory();
    } catch (const EZipError& e) {
        return e.ZipError;
    }
    return 0;
}

TEST(ZipDirectory, ListsEntriesOfTheWriter) {
    TempDir dir;
    std::string path = dir.File("a.zip");
    WriteArchive(path, {{"docs/", ""},
                        {"docs/M\xC3\xBCller.txt", "hello hello hello"},
                        {"docs/\xE2\x82\xAC.bin", NoiseBytes(1000), false},
                        {"empty.txt", ""}});
    TZipRead zip(path);
    std::vector<std::string> seen;
    // The handler gets each entry's index and name in directory order, so the index always equals
    // the count seen so far.
    zip.ReadDirectory([&](int i, const std::string& name) {
        EXPECT_EQ(static_cast<size_t>(i), seen.size());
        seen.push_back(name);
    });
    const auto& d = zip.Directory();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(seen, (std::vector<std::string>{"docs/", "docs/M\xC3\xBCller.txt",
                                              "docs/\xE2\x82\xAC.bin", "empty.txt"}));
    EXPECT_EQ(zip.Filename(1), "docs/M\xC3\xBCller.txt");
    // An index past the last entry gives an empty name.
    EXPECT_EQ(zip.Filename(4), "");
    // The ü fits code page 437 and is stored as byte 0x81, while the euro name carries flag
    // 0x0800, the zip UTF-8 name bit; Filename gives both in UTF-8.
    EXPECT_EQ(d[1].Header.FName, "docs/M\x81ller.txt"); // stored in code page 437
    EXPECT_EQ(d[1].Header.CompMethod, 8);
    EXPECT_EQ(d[1].Header.USize, 17u);
    EXPECT_EQ(d[1].Header.TimeStamp, 0x5A8C6D2Fu);
    EXPECT_EQ(d[2].Header.CompMethod, 0);
    EXPECT_EQ(d[2].Header.GpFlag & 0x0800, 0x0800);
    EXPECT_EQ(d[2].Header.CSize, 1000u);
    // Both the folder and the empty file have sizes 0; only the folder is one.
    EXPECT_TRUE(d[0].Header.IsDir);
    EXPECT_FALSE(d[3].Header.IsDir);
    EXPECT_FALSE(zip.IsEncrypted(1));
    EXPECT_EQ(zip.NumberOfSegments(), 0);
}

struct DamageCase {
    const char* what;
    std::function<void(const std::string& path)> damage;
    uint32_t code;
};

TEST(ZipDirectory, DamagedArchivesGiveTheirCodes) {
    // The end record without a comment is 22 bytes, so counted from the end, 6 is the directory
    // offset, 12 the total entry count and 16 the segment where the directory starts.
    auto endField = [](const std::string& path, size_t fromEnd, const std::string& bytes) {
        PatchFile(path, ReadBytes(path).size() - fromEnd, bytes);
    };
    const std::vector<DamageCase> cases = {
        {"comment",
         [](const std::string& p) {
             std::string all = ReadBytes(p) + "note";
             // After 4 bytes are appended, size - 6 is the old end record's comment-length field,
             // set to 4 so that "note" is declared as the comment.
             all.replace(all.size() - 6, 2, Le16(4));
             WriteBytes(p, all);
         },
         0x4120},
        {"method 12", [](const std::string& p) { PatchFile(p, CentralOffset(p) + 10, Le16(12)); },
         0x4122},
        {"central signature",
         [](const std::string& p) { PatchFile(p, CentralOffset(p), "PK\x01\x09"); }, 0x4120},
        {"more entries than there are", [&](const std::string& p) { endField(p, 12, Le16(3)); },
         0x4104},
        {"directory offset past the end",
         [&](const std::string& p) { endField(p, 6, Le32(0x7FFFFFF0)); }, 0x4124},
        {"truncated to a few bytes",
         [](const std::string& p) { WriteBytes(p, ReadBytes(p).substr(0, 10)); }, 0x4120},
        {"cut inside the directory",
         [](const std::string& p) { WriteBytes(p, ReadBytes(p).substr(0, CentralOffset(p) + 20)); },
         0x4120},
        {"empty file", [](const std::string& p) { WriteBytes(p, ""); }, 0x4120},
        {"Zip64 asked but no locator",
         [&](const std::string& p) { endField(p, 6, Le32(0xFFFFFFFF)); }, 0x4120},
        {"directory on a segment that does not exist",
         [&](const std::string& p) { endField(p, 16, Le16(5)); }, 0x4124},
        {"name longer than the directory",
         [](const std::string& p) { PatchFile(p, CentralOffset(p) + 28, Le16(0xFFF0)); }, 0x4104},
    };
    // Each case damages a fresh two-entry archive, so patches never add up; central header offsets
    // 10 and 28 hold the compression method and the name length.
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.File("d.zip");
        WriteArchive(path, {{"one.txt", "first entry"}, {"two.txt", "second entry"}});
        c.damage(path);
        EXPECT_EQ(DirectoryError(path), c.code) << c.what;
    }
}

TEST(ZipDirectory, MissingArchiveGivesOpenError) {
    TempDir dir;
    try {
        TZipRead zip(dir.File("none.zip"));
        FAIL() << "no exception";
    } catch (const EZipError& e) {
        // The constructor itself throws for a missing file, carrying a system message.
        EXPECT_EQ(e.ZipError, 0x4102u);
        EXPECT_NE(e.SysErrorMsg, "");
    }
}

// Long names make the directory itself span segments: it starts in b.z02.
TEST(ZipDirectory, SplitArchiveReadsItsSegments) {
    TempDir dir;
    std::string path = dir.File("b.zip");
    std::vector<FixtureEntry> entries;
    // Each name has 502 to 504 bytes, so 150 central headers exceed the 65536-byte segment size on
    // names alone.
    for (int i = 0; i < 150; ++i)
        entries.push_back({std::to_string(i) + "/" + std::string(500, 'n'), "data", false});
    WriteArchive(path, entries, {}, false, 65536);
    ASSERT_TRUE(std::filesystem::exists(dir.File("b.z02")));
    ASSERT_FALSE(std::filesystem::exists(dir.File("b.z03")));
    EXPECT_EQ(LastSegmentNumber(path), 2);
    {
        TZipRead zip(path);
        zip.ReadDirectory();
        EXPECT_EQ(zip.NumberOfSegments(), 2);
        ASSERT_EQ(zip.Directory().size(), 150u);
        EXPECT_EQ(zip.Filename(149), "149/" + std::string(500, 'n'));
        EXPECT_EQ(zip.Directory()[149].Header.Segment, 1);
    }
    // Without b.z02 the directory cannot be read in full, and reading it gives 0x4124.
    std::filesystem::remove(dir.File("b.z02"));
    EXPECT_EQ(DirectoryError(path), 0x4124u);
}

TEST(ZipDirectory, EncryptedNamesNeedThePassword) {
    TempDir dir;
    std::string path = dir.File("n.zip");
    WriteArchive(path, {{"secret/plan \xC3\xA4.txt", "content"}, {"secret/", ""}}, "pass word",
                 true);
    // ProbeEncryptedNames reports the encryption mode from the archive alone, without a password.
    int mode = 0;
    EXPECT_TRUE(ProbeEncryptedNames(path, mode));
    EXPECT_EQ(mode, 3);

    TZipRead zip(path, "pass word", 3);
    zip.ReadDirectory();
    EXPECT_EQ(zip.Filename(0), "secret/plan \xC3\xA4.txt");
    EXPECT_EQ(zip.Filename(1), "secret/");
    EXPECT_TRUE(zip.IsEncrypted(0));
    EXPECT_TRUE(zip.Directory()[1].Header.IsDir);

    // Without the password ReadDirectory still succeeds, but the names it yields do not contain
    // the plain text.
    TZipRead hidden(path);
    hidden.ReadDirectory();
    EXPECT_EQ(hidden.Filename(0).find("plan"), std::string::npos);

    // A wrong password already fails at ReadDirectory.
    EXPECT_EQ(DirectoryError(path, "wrong"), 0x410Bu);
}

TEST(ZipDirectory, Probes) {
    TempDir dir;
    std::string plain = dir.File("p.zip");
    WriteArchive(plain, {{"a.txt", "x"}});
    int mode = 0;
    EXPECT_FALSE(ProbeEncryptedNames(plain, mode));
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(ProbeEncryptedNames(dir.File("none.zip"), mode));
    // A missing file gives false with mode -1, set apart from the plain archive's 0.
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(LastSegmentNumber(plain), 0);

    TZipCopyInfo info;
    EXPECT_EQ(ReadZipCopyInfo(plain, info), 1);
    EXPECT_EQ(info.Name, "a.txt");
    EXPECT_EQ(info.Count, 1u);
    // Offset 6 of the first local header is its general-purpose flag field.
    PatchFile(plain, 6, Le16(0x0080)); // the mark of a single-file copy
    EXPECT_EQ(ReadZipCopyInfo(plain, info), 0);
    // Both a missing file and text that is no archive give 2.
    EXPECT_EQ(ReadZipCopyInfo(dir.File("none.zip"), info), 2);
    WriteBytes(dir.File("t.zip"), "not an archive at all, just text");
    EXPECT_EQ(ReadZipCopyInfo(dir.File("t.zip"), info), 2);
}

} // namespace
} // namespace tx::test
