// Sizes around 4 GiB, from sparse sources so that nothing large lands on the disk: the
// gzip trailer holds the size modulo 2^32 and the size subfield the whole size; a zip copy
// of exactly 0xFF000000 bytes has no Zip64 fields and one byte more has them.

#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/ExtFileTools/GZipThread.h"
#include "formats/ExtFileTools/WinCopyThread.h"
#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/StreamFakes.h"
#include "tests/formats/WorkerRun.h"
#include "tests/formats/ZipBytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tx {
namespace {

using test::Le;
using test::Quote;
using test::ReadBytes;
using test::RunWorker;
using test::Shell;
using test::TempDir;

constexpr int64_t k4GiB = 4294967296LL;

// A file of the given size that is a hole but for the tail written at its end.
void MakeSparse(const std::string& path, int64_t size, const std::string& tail = {}) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    if (!tail.empty()) {
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - static_cast<int64_t>(tail.size())),
                  static_cast<ssize_t>(tail.size()));
    }
    ::close(fd);
}

// Expands into nothing: the worker still checks CRC, ISIZE and the full size.
uint32_t ExpandToNowhere(const std::string& gz) {
    test::RedirectedWorker<TGUnZipThread> w(gz, gz + ".out");
    w.make = [] { return std::make_unique<test::NullStream>(); };
    w.SetCopyTimeStamp(false);
    w.SetCopyAttr(false);
    return RunWorker(w, std::chrono::seconds(600));
}

TEST(FourGiB, GZipCopyKeepsTheWholeSize) {
    TempDir dir;
    const std::string tail = test::RandomBytes(1 << 20);
    const int64_t size = k4GiB + static_cast<int64_t>(tail.size());
    std::string src = dir.File("big.img"), gz = dir.File("big.img.gz");
    MakeSparse(src, size, tail);
    TGZipThread zip(src, gz);
    zip.SetCompressionLevel(zcFastest);
    ASSERT_EQ(RunWorker(zip, std::chrono::seconds(600)), 0u);
    std::string bytes = ReadBytes(gz);
    EXPECT_EQ(Le(bytes, 24, 8), static_cast<uint64_t>(size)); // size subfield
    EXPECT_EQ(Le(bytes, bytes.size() - 4, 4), tail.size());   // ISIZE modulo 2^32
    EXPECT_EQ(Le(bytes, 16, 8), bytes.size() - 32 - 8 - 8);   // compressed size
    EXPECT_EQ(Shell("gzip -t " + Quote(gz) + " 2>/dev/null"), 0);
    EXPECT_EQ(ExpandToNowhere(gz), 0u);

    // The same data as another program writes it: no size subfield, only ISIZE.
    std::string foreign = std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10) + bytes.substr(40);
    test::WriteBytes(dir.File("foreign.gz"), foreign);
    EXPECT_EQ(ExpandToNowhere(dir.File("foreign.gz")), 0u);
}

struct ZipCase {
    int64_t size;
    bool zip64;
};

class FourGiBZip : public ::testing::TestWithParam<ZipCase> {};

TEST_P(FourGiBZip, ZipCopyAtTheThreshold) {
    TempDir dir;
    const ZipCase c = GetParam();
    std::string src = dir.File("disk.img"), zip = dir.File("disk.img.zip");
    MakeSparse(src, c.size);
    TWinCopyThread worker(src, zip, nullptr, {coZipCompress, coCompress, coOverwrite});
    worker.SetCompressionLevel(zcFastest);
    ASSERT_EQ(RunWorker(worker, std::chrono::seconds(600)), 0u);
    std::string a = ReadBytes(zip);
    EXPECT_EQ(Le(a, 4, 2), c.zip64 ? 45u : 20u);
    EXPECT_EQ(Le(a, 22, 4), c.zip64 ? 0xFFFFFFFFu : static_cast<uint64_t>(c.size));
    EXPECT_EQ(Le(a, 28, 2), c.zip64 ? 20u : 0u);
    if (c.zip64) {
        EXPECT_EQ(Le(a, 42, 8), static_cast<uint64_t>(c.size));
        EXPECT_EQ(Le(a, 50, 8), a.size() - (30 + 8 + 20) - (46 + 8 + 4) - 22);
    }
    std::string log;
    EXPECT_EQ(Shell("unzip -tq " + Quote(zip) + " 2>&1", &log), 0) << log;
    EXPECT_EQ(Shell("7z t " + Quote(zip) + " 2>&1", &log), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FourGiBZip,
                         ::testing::Values(ZipCase{4278190080LL, false},
                                           ZipCase{4278190081LL, true}));

} // namespace
} // namespace tx
