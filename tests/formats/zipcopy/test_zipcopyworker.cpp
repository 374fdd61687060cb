/*
 * Runs TWinCopyThread end to end on temporary files and checks the archives, copies and error
 * codes it produces. The options choose the procedure, which ErrorType reports before the run:
 * 0x4000 for zip, 0x2000 for gzip and 0x1000 for a plain copy. RunWorker returns the run's error
 * code, 0 on success. A written zip is parsed field by field from its local header through its
 * central directory to its end record.
 */
#include "formats/ExtFileTools/WinCopyThread.h"
#include "tests/common/TempDir.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/StreamFakes.h"
#include "tests/formats/WorkerRun.h"
#include "tests/formats/ZipBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tx {
namespace {

using test::Le;
using test::ReadBytes;
using test::RunWorker;
using test::TempDir;
using test::WriteBytes;

// coCompress selects deflate (method 8). Without it, entries are stored (method 0).
const TCopyOptions kZipDeflated = {coZipCompress, coCompress, coOverwrite, coAttributes,
                                   coTimeStamp};
const TCopyOptions kZipStored = {coZipCompress, coOverwrite, coAttributes, coTimeStamp};

uint32_t Crc(const std::string& s) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

struct ArchiveCase {
    const char* what;
    std::string content;
    TCopyOptions options;
    uint16_t method, flags;
};

// An empty file is stored with method 0 even when compression is requested.
TEST(ZipCopyWorker, WritesOneEntryArchive) {
    const std::vector<ArchiveCase> cases = {
        {"deflated", test::SampleText(100000), kZipDeflated, 8, 0x0082},
        {"no-compression list", test::SampleText(100000), kZipStored, 0, 0x0080},
        {"empty", "", kZipDeflated, 0, 0x0080},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string src = dir.File("report.txt"), zip = dir.File("report.txt.zip");
        WriteBytes(src, c.content);
        TFileTimestamps ts;
        ts.Valid = true;
        // A fixed source time lets the DOS date in the header and the archive's own timestamp be
        // compared exactly.
        ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1500000000);
        SetFileTimestamps(src, ts);
        TWinCopyThread worker(src, zip, nullptr, c.options);
        EXPECT_EQ(worker.ErrorType(), 0x4000u);
        ASSERT_EQ(RunWorker(worker), 0u) << c.what;
        std::string a = ReadBytes(zip);
        uint64_t csize = Le(a, 18, 4);
        ASSERT_EQ(Le(a, 0, 4), 0x04034B50u);
        EXPECT_EQ(Le(a, 6, 2), c.flags) << c.what;
        EXPECT_EQ(Le(a, 8, 2), c.method) << c.what;
        EXPECT_EQ(Le(a, 10, 4), UnixToDosDateTime(1500000000));
        EXPECT_EQ(Le(a, 14, 4), Crc(c.content));
        EXPECT_EQ(Le(a, 22, 4), c.content.size());
        EXPECT_EQ(a.substr(30, 10), "report.txt");
        if (c.method == 0) {
            EXPECT_EQ(a.substr(40, csize), c.content);
        }
        // The central directory follows the 30-byte header, the 10-byte name and the compressed
        // data.
        size_t cd = 40 + csize;
        ASSERT_EQ(Le(a, cd, 4), 0x02014B50u);
        EXPECT_EQ(Le(a, cd + 8, 2), c.flags);
        EXPECT_EQ(Le(a, cd + 16, 4), Crc(c.content));
        EXPECT_EQ(Le(a, cd + 20, 4), csize);
        EXPECT_EQ(Le(a, cd + 38, 4), faArchive);
        // The central header is 46 bytes plus the name, with no extra field, so the directory size
        // is 56.
        size_t end = cd + 46 + 10;
        ASSERT_EQ(a.size(), end + 22);
        EXPECT_EQ(Le(a, end, 4), 0x06054B50u);
        EXPECT_EQ(Le(a, end + 12, 4), 56u);
        EXPECT_EQ(Le(a, end + 16, 4), cd);
        TFileData d;
        GetFileData(zip, d);
        // The archive takes the source's last-write time.
        EXPECT_EQ(d.TimeStamps.LastWriteTime, UnixToFileTime(1500000000));
    }
}

TEST(ZipCopyWorker, Failures) {
    TempDir dir;
    WriteBytes(dir.File("s"), test::SampleText(200000));
    {
        TWinCopyThread w(dir.File("missing"), dir.File("m.zip"), nullptr, kZipDeflated);
        EXPECT_EQ(RunWorker(w), 0x410Eu);
    }
    struct Case {
        size_t limit;
        TCopyOptions options;
        uint32_t code;
    };
    // The limit is the number of bytes the output stream accepts before a short write. The phase
    // where it runs out decides the code: 0x4105 for headers and directory, 0x4107 for entry data.
    const std::vector<Case> cases = {
        {10, kZipDeflated, 0x4105},   // the local header cannot be written
        {5000, kZipDeflated, 0x4107}, // the disk runs full in the data
        {5000, kZipStored, 0x4107},
        {200050, kZipStored, 0x4105}, // no room for the central directory
    };
    for (const auto& c : cases) {
        test::RedirectedWorker<TWinCopyThread> w(dir.File("s"), dir.File("x.zip"), nullptr,
                                                 c.options, 16384);
        w.make = [&] {
            return std::make_unique<test::FailingStream>(c.limit, test::FailMode::ShortWrite);
        };
        EXPECT_EQ(RunWorker(w), c.code) << c.limit;
    }
}

// coCompress without coZipCompress gives a gzip file, recognised by its 1F 8B start. No
// compression option gives a byte-for-byte copy.
TEST(WinCopyThread, OptionsChooseTheProcedure) {
    TempDir dir;
    std::string content = test::SampleText(30000);
    WriteBytes(dir.File("s"), content);
    TWinCopyThread gz(dir.File("s"), dir.File("s.gz"), nullptr,
                      {coCompress, coOverwrite, coAttributes, coTimeStamp});
    EXPECT_EQ(gz.ErrorType(), 0x2000u);
    ASSERT_EQ(RunWorker(gz), 0u);
    EXPECT_EQ(ReadBytes(dir.File("s.gz")).substr(0, 2), "\x1F\x8B");
    EXPECT_GT(gz.Ratio(), 0);
    TWinCopyThread plain(dir.File("s"), dir.File("copy"), nullptr, {coOverwrite});
    EXPECT_EQ(plain.ErrorType(), 0x1000u);
    ASSERT_EQ(RunWorker(plain), 0u);
    EXPECT_EQ(ReadBytes(dir.File("copy")), content);
    WriteBytes(dir.File("exists"), "old");
    TWinCopyThread keep(dir.File("s"), dir.File("exists"), nullptr, {});
    // Without coOverwrite, an existing destination makes the run fail with 0x1101.
    EXPECT_EQ(RunWorker(keep), 0x1101u);
}

} // namespace
} // namespace tx
