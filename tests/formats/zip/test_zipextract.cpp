/*
 * Tests extraction from archives made by WriteArchive. TZipRead writes data, modification time and
 * archive attribute to files and streams, and refuses encrypted entries without the right
 * password. It reports bad CRCs and lying headers with codes, can be cancelled, spills large
 * decrypted or segment-spanning data into temporary files, and compares entries with files.
 * TUnZipThread and TZipReadThread are tested as workers.
 */
#include "ZipFixtures.h"
#include "formats/FileAttributes.h"
#include "formats/FileTimes.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/TZipStream.h"
#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipThreads.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx::test {
namespace {

namespace fs = std::filesystem;

// The third argument false leaves the archive attribute set, as WritesDataTimeAndAttributes shows.
uint32_t ExtractError(TZipRead& zip, int index, const std::string& dest) {
    try {
        zip.ExtractToFile(index, dest, false);
    } catch (const EZipError& e) {
        return e.ZipError;
    }
    return 0;
}

// Temporary files are unlinked as soon as they are made: look for one among the files
// this process holds open.
bool TempFileOpen(const std::string& dir, const std::string& prefix) {
    // Each /proc/self/fd entry links to its open file's path, which stays readable after the file
    // is unlinked; a failing read gives an empty path and no match.
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::string target = fs::read_symlink(e.path(), ec).string();
        // rfind from position 0 only tests whether the target starts with dir/prefix.
        if (target.rfind(dir + "/" + prefix, 0) == 0)
            return true;
    }
    return false;
}

int64_t MTime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

TEST(ZipExtract, WritesDataTimeAndAttributes) {
    TempDir dir;
    std::string text(100000, 'x');
    WriteArchive(dir.File("a.zip"), {{"a.txt", text}, {"b.bin", NoiseBytes(5000), false}});
    TZipRead zip(dir.File("a.zip"));
    zip.ReadDirectory();
    zip.ExtractToFile(0, dir.File("a.txt"), true);
    zip.ExtractToFile(1, dir.File("b.bin"), false);
    EXPECT_EQ(ReadBytes(dir.File("a.txt")), text);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), NoiseBytes(5000));
    // The writer stamps every entry with DOS time 0x5A8C6D2F, so the extracted file's mtime
    // converts back to it.
    EXPECT_EQ(UnixToDosDateTime(MTime(dir.File("a.txt"))), 0x5A8C6D2Fu);
    uint32_t attr = 0;
    ASSERT_EQ(GetFileAttr(dir.File("a.txt"), attr), 0);
    EXPECT_EQ(attr & faArchive, 0u); // reset as asked
    ASSERT_EQ(GetFileAttr(dir.File("b.bin"), attr), 0);
    EXPECT_EQ(attr & faArchive, faArchive);

    TMemoryStream out;
    // ExtractToStream finds the entry by name and leaves the stream at position 0 after writing;
    // it returns false for a name not in the directory.
    EXPECT_TRUE(zip.ExtractToStream("b.bin", out));
    EXPECT_EQ(out.Position(), 0);
    EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()), NoiseBytes(5000));
    EXPECT_FALSE(zip.ExtractToStream("missing", out));
}

TEST(ZipExtract, EncryptedEntryWithoutPasswordCreatesNothing) {
    TempDir dir;
    WriteArchive(dir.File("e.zip"), {{"s.txt", "secret"}}, "pw");
    TZipRead zip(dir.File("e.zip"));
    zip.ReadDirectory();
    // Without a password the entry fails and creates no file; index 5 is past the single entry and
    // gives 0x4104.
    EXPECT_EQ(ExtractError(zip, 0, dir.File("s.txt")), 0x410Bu);
    EXPECT_FALSE(fs::exists(dir.File("s.txt")));
    EXPECT_EQ(ExtractError(zip, 5, dir.File("s.txt")), 0x4104u);

    TZipRead wrong(dir.File("e.zip"), "not pw", 3);
    wrong.ReadDirectory();
    EXPECT_EQ(ExtractError(wrong, 0, dir.File("s.txt")), 0x410Bu);

    TZipRead right(dir.File("e.zip"), "pw", 3);
    right.ReadDirectory();
    EXPECT_EQ(ExtractError(right, 0, dir.File("s.txt")), 0u);
    EXPECT_EQ(ReadBytes(dir.File("s.txt")), "secret");
}

TEST(ZipExtract, WrongCrcFailsAfterTheDataWasWritten) {
    TempDir dir;
    std::string data(200000, 'q');
    WriteArchive(dir.File("c.zip"), {{"c.txt", data}});
    size_t central = CentralOffset(dir.File("c.zip"));
    // Central offset 16 is the CRC; the data is all written before the mismatch is found, and the
    // file stays.
    PatchFile(dir.File("c.zip"), central + 16, Le32(0x12345678));
    TZipRead zip(dir.File("c.zip"));
    zip.ReadDirectory();
    EXPECT_EQ(ExtractError(zip, 0, dir.File("c.txt")), 0x4104u);
    EXPECT_EQ(ReadBytes(dir.File("c.txt")), data);
}

TEST(ZipExtract, LyingHeadersGiveReadErrors) {
    struct Case {
        const char* what;
        size_t field; // offset in the central header
        std::string value;
        uint32_t code;
    };
    // Offsets 42, 24 and 10 of the central header hold the local header offset, the uncompressed
    // size and the method; offset 100 lands inside the stored noise.
    const std::vector<Case> cases = {
        {"local header offset past the end", 42, Le32(0x00FFFFFF), 0x4104},
        {"local header offset inside the data", 42, Le32(100), 0x4104},
        {"uncompressed size larger", 24, Le32(999999), 0x4104},
        {"stored entry claiming deflate", 10, Le16(8), 0x4109},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteArchive(dir.File("l.zip"), {{"l.bin", NoiseBytes(3000), false}});
        PatchFile(dir.File("l.zip"), CentralOffset(dir.File("l.zip")) + c.field, c.value);
        TZipRead zip(dir.File("l.zip"));
        zip.ReadDirectory();
        EXPECT_EQ(ExtractError(zip, 0, dir.File("l.bin")), c.code) << c.what;
    }
}

TEST(ZipExtract, CancelDuringDecryption) {
    TempDir dir;
    WriteArchive(dir.File("k.zip"), {{"k.bin", NoiseBytes(3 << 20), false}}, "pw");
    TZipRead zip(dir.File("k.zip"), "pw", 3, 65536);
    zip.ReadDirectory();
    // Cancel is called from the first decryption report with data, and extraction ends with
    // 0x4080.
    zip.SetOnProgress([&](TFileAction action, int64_t count, bool) {
        if (action == acDecrypt && count > 0)
            zip.Cancel();
    });
    EXPECT_EQ(ExtractError(zip, 0, dir.File("k.bin")), 0x4080u);
}

// Decrypted data stays in memory up to 1 MiB of compressed size, else "encrypt.tmp".
TEST(ZipExtract, DecryptionTemporaryFileThreshold) {
    // With extra 0 the compressed size is 16 + 2 + (1048576 - 28) + 10 = 1048576, exactly 1 MiB,
    // which stays in memory; one byte more needs encrypt.tmp.
    for (size_t extra : {0, 1}) {
        TempDir dir;
        fs::create_directories(dir.File("tmp"));
        // AES-256: 16 bytes salt, 2 bytes check, the data, 10 bytes code.
        std::string data = NoiseBytes(1048576 - 28 + extra);
        WriteArchive(dir.File("t.zip"), {{"t.bin", data, false}}, "pw");
        TZipRead zip(dir.File("t.zip"), "pw", 3);
        zip.SetTempDir(dir.File("tmp"));
        zip.ReadDirectory();
        ASSERT_EQ(zip.Directory()[0].Header.CSize, 1048576u + extra);
        bool sawTemp = false;
        // The check runs while uncompressing, since the temporary file is unlinked at once and
        // only shows as an open descriptor.
        zip.SetOnProgress([&](TFileAction action, int64_t, bool) {
            if (action == acUnCompress)
                sawTemp = sawTemp || TempFileOpen(dir.File("tmp"), "encrypt.tmp");
        });
        zip.ExtractToFile(0, dir.File("t.bin"), false);
        EXPECT_EQ(sawTemp, extra == 1);
        // Afterwards the temp folder must be empty, whichever path was taken.
        EXPECT_TRUE(fs::is_empty(dir.File("tmp")));
        EXPECT_TRUE(ReadBytes(dir.File("t.bin")) == data);
    }
}

// Entries that span segments are joined in memory up to 50 MiB, else in "zip.tmp".
TEST(ZipExtract, EntriesSpanningSegments) {
    TempDir dir;
    fs::create_directories(dir.File("tmp"));
    // 52428801 bytes is one byte over 50 MiB, so joining big.bin uses zip.tmp.
    std::string big(52428801, '\0'); // deflates to far less than one segment
    // 150000 stored bytes are more than two 65536-byte segments, so noise.bin spans segments, yet
    // being under 50 MiB it is joined in memory.
    std::string noise = NoiseBytes(150000);
    WriteArchive(
        dir.File("s.zip"),
        {{"lead.bin", NoiseBytes(50000), false}, {"big.bin", big}, {"noise.bin", noise, false}}, {},
        false, 65536);
    TZipRead zip(dir.File("s.zip"));
    zip.SetTempDir(dir.File("tmp"));
    zip.ReadDirectory();
    ASSERT_GE(zip.NumberOfSegments(), 3);
    bool sawTemp = false;
    zip.SetOnProgress([&](TFileAction action, int64_t, bool) {
        if (action == acUnCompress)
            sawTemp = sawTemp || TempFileOpen(dir.File("tmp"), "zip.tmp");
    });
    zip.ExtractToFile(1, dir.File("big.bin"), false);
    EXPECT_TRUE(sawTemp);
    EXPECT_TRUE(ReadBytes(dir.File("big.bin")) == big);
    sawTemp = false;
    zip.ExtractToFile(2, dir.File("noise.bin"), false);
    EXPECT_FALSE(sawTemp);
    EXPECT_TRUE(ReadBytes(dir.File("noise.bin")) == noise);
    EXPECT_TRUE(fs::is_empty(dir.File("tmp")));

    // Removing the segment after the one where noise.bin starts makes its data unreadable, giving
    // 0x4124.
    int seg = zip.Directory()[2].Header.Segment;
    ASSERT_LT(seg + 1, zip.NumberOfSegments());
    fs::remove(SegmentFileName(dir.File("s.zip"), static_cast<unsigned>(seg + 1)));
    EXPECT_EQ(ExtractError(zip, 2, dir.File("noise.bin")), 0x4124u);
}

TEST(ZipExtract, CompareToFile) {
    TempDir dir;
    WriteArchive(dir.File("c.zip"), {{"c.txt", "content of c"}});
    TZipRead zip(dir.File("c.zip"));
    zip.ReadDirectory();
    struct Case {
        const char* reference;
        uint32_t code;
    };
    // A longer reference gives 0x4115 and one of equal length with other bytes gives 0x411E; a
    // missing one gives 0x410E below.
    const std::vector<Case> cases = {
        {"content of c", 0}, {"content of c and more", 0x4115}, {"content of d", 0x411E}};
    for (const auto& c : cases) {
        WriteBytes(dir.File("ref"), c.reference);
        uint32_t code = 0;
        try {
            zip.CompareToFile(0, dir.File("ref"));
        } catch (const EZipError& e) {
            code = e.ZipError;
        }
        EXPECT_EQ(code, c.code) << c.reference;
    }
    try {
        zip.CompareToFile(0, dir.File("none"));
        FAIL();
    } catch (const EZipError& e) {
        EXPECT_EQ(e.ZipError, 0x410Eu);
    }
}

TEST(ZipThreads, UnZipThreadExpandsASingleFileCopy) {
    TempDir dir;
    std::string data(70000, 'u');
    WriteArchive(dir.File("report.txt.zip"), {{"report.txt", data}}, "pw");
    // The encrypted single-file copy is read through crypt; with nullptr it fails with 0x310B, and
    // a file that is no archive fails with 0x3008.
    TEncryption crypt("pw", 3, 65536);
    TUnZipThread worker(dir.File("report.txt.zip"), dir.File("report.txt"), &crypt);
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(worker.ErrorCode(), 0u) << worker.SysErrorMsg();
    EXPECT_EQ(ReadBytes(dir.File("report.txt")), data);

    TUnZipThread noCipher(dir.File("report.txt.zip"), dir.File("r2.txt"), nullptr);
    noCipher.Start();
    noCipher.WaitFor();
    EXPECT_EQ(noCipher.ErrorCode(), 0x310Bu);

    WriteBytes(dir.File("junk.zip"), "no zip here at all");
    TUnZipThread junk(dir.File("junk.zip"), dir.File("r3.txt"), nullptr);
    junk.Start();
    junk.WaitFor();
    EXPECT_EQ(junk.ErrorCode(), 0x3008u);
}

TEST(ZipThreads, ReadThreadReadsTheLocalHeaderItself) {
    TempDir dir;
    WriteArchive(dir.File("r.zip"), {{"r.txt", "read me"}});
    auto zipStream = TZipStream::OpenRead(dir.File("r.zip"));
    TMemoryStream out;
    // The stream is at the archive's start, and the true flag makes the worker read the local
    // header before the data.
    TZipReadThread worker(*zipStream, &out, true, 65536, {});
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(worker.ErrorCode(), 0u);
    EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()), "read me");

    // A null destination stream gives 0x4112.
    TZipReadThread noDest(*zipStream, nullptr, true, 65536, {});
    noDest.Start();
    noDest.WaitFor();
    EXPECT_EQ(noDest.ErrorCode(), 0x4112u);
}

} // namespace
} // namespace tx::test
