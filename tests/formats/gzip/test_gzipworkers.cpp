/*
 * Tests TGZipThread and TGUnZipThread on real files: round trips, foreign gzip files, damaged
 * copies, failing destinations, cancellation and an empty source. The GZipWorkers fixture writes a
 * 200000-byte text with mode 0640 and a fixed time stamp, compresses it once with a 16384-byte
 * buffer and keeps the bytes in good_. The tests then expand, alter or truncate good_. Expand
 * writes any byte string to in.gz and expands it with overwrite on, returning the worker's code,
 * so each damage case needs only its bytes and its expected code.
 */
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipThread.h"
#include "tests/common/TempDir.h"
#include "tests/formats/GzipCraft.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/StreamFakes.h"
#include "tests/formats/WorkerRun.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::RunWorker;
using test::TempDir;
using test::WriteBytes;

constexpr size_t kBuf = 16384;

class GZipWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        content_ = test::SampleText(200000);
        src_ = dir_.File("report.txt");
        gz_ = dir_.File("report.txt.gz");
        // The 0640 mode and the time stamp set next are what the round trip must restore.
        WriteBytes(src_, content_);
        ::chmod(src_.c_str(), 0640);
        TFileTimestamps ts;
        ts.Valid = true;
        ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1500000000);
        SetFileTimestamps(src_, ts);
        TGZipThread zip(src_, gz_, nullptr, kBuf);
        ASSERT_EQ(RunWorker(zip), 0u);
        good_ = ReadBytes(gz_);
    }

    uint32_t Expand(const std::string& gzBytes, const std::string& out) {
        WriteBytes(dir_.File("in.gz"), gzBytes);
        // Each call makes a fresh worker, and overwrite lets one output path serve every case.
        TGUnZipThread worker(dir_.File("in.gz"), out, nullptr, kBuf);
        worker.SetOverwrite(true);
        return RunWorker(worker);
    }

    TempDir dir_;
    std::string content_, src_, gz_, good_;
};

TEST_F(GZipWorkers, RoundTripRestoresDataTimeAndPermissions) {
    std::string out = dir_.File("restored.txt");
    TGUnZipThread worker(gz_, out, nullptr, kBuf);
    std::vector<std::pair<TFileAction, int64_t>> progress;
    worker.SetOnProgress([&](TFileAction a, int64_t n, bool) { progress.emplace_back(a, n); });
    ASSERT_EQ(RunWorker(worker), 0u);
    EXPECT_EQ(ReadBytes(out), content_);
    TFileData d;
    GetFileData(out, d);
    EXPECT_EQ(d.TimeStamps.LastWriteTime, UnixToFileTime(1500000000));
    EXPECT_EQ(d.FileMode, 0640u); // travelled with the gzip copy
    ASSERT_FALSE(progress.empty());
    // The first report announces the total as a negative count, and the last reports the same
    // number as done.
    EXPECT_EQ(progress.front(), std::make_pair(acUnCompress, int64_t{-200000}));
    EXPECT_EQ(progress.back(), std::make_pair(acUnCompress, int64_t{200000}));
}

TEST_F(GZipWorkers, ExpandsFilesWrittenByOthers) {
    // The data are raw level-9 deflate with a standard trailer. One file wraps them in a bare
    // header with flags 0. The other uses flags 0x1A, which set name, comment and the header CRC,
    // whose two bytes are cc.
    const std::string body = test::RawDeflate(content_, 9) + test::GzTrailer(content_);
    const std::vector<std::string> files = {
        std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10) + body,
        std::string("\x1F\x8B\x08\x1A\x01\0\0\0\0\x03", 10) + "n.txt" + '\0' + "comment" + '\0' +
            "cc" + body,
    };
    for (const auto& f : files) {
        ASSERT_EQ(Expand(f, dir_.File("out")), 0u);
        EXPECT_EQ(ReadBytes(dir_.File("out")), content_);
    }
}

TEST_F(GZipWorkers, DamagedCopiesGiveTheirCodes) {
    // with copies good_ and overwrites bytes starting at at, keeping the length.
    auto with = [&](size_t at, const std::string& bytes) {
        std::string g = good_;
        g.replace(at, bytes.size(), bytes);
        return g;
    };
    const size_t n = good_.size();
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t code;
    };
    // Worked: the header is 32 bytes plus report.txt and its NUL, 43 in all. Cutting at 43 leaves
    // no body or trailer and gives the same code as a 5-byte stub. Offset 24 is the second 8-byte
    // size in the subfield, and the two size cases store a value just above and just below 200000.
    const std::vector<Case> cases = {
        {"wrong magic", with(0, "PK"), 0x3008},
        {"truncated header", good_.substr(0, 5), 0x3004},
        {"header only", good_.substr(0, 43), 0x3004},
        {"cut in the middle", good_.substr(0, n / 2), 0x3109},
        {"damaged data", with(n / 2, "\xFF\x00\xFF\x00"), 0x3109},
        {"wrong CRC", with(n - 8, std::string(4, '\0')), 0x3109},
        {"wrong ISIZE", with(n - 4, test::Le32(200001)), 0x3109},
        {"size subfield too large", with(24, std::string("\x41\x0D\x03\0\0\0\0\0", 8)), 0x3109},
        {"size subfield too small", with(24, std::string("\x3F\x0D\x03\0\0\0\0\0", 8)), 0x3109},
        {"data after the deflate end", good_.substr(0, n - 8) + "junk" + good_.substr(n - 8), 0},
        {"compressed size ignored", with(16, std::string(8, '\x7F')), 0},
    };
    // Junk between the deflate end and the trailer passes, and so does a bogus stored compressed
    // size.
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.bytes, dir_.File("out")), c.code) << c.what;
}

// Random damage anywhere in the file: every run ends, with one of the codes of a damaged
// copy, and nothing reads out of bounds (the sanitizer build runs this too).
TEST_F(GZipWorkers, RandomDamageEndsWithACode) {
    // 0x310B: the damage set the encryption flag.
    const std::set<uint32_t> allowed = {0, 0x3004, 0x3008, 0x3109, 0x310B};
    // A fixed seed and a 13/7/17 xorshift make the 150 damaged files the same on every run.
    uint64_t x = 12345;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 150; ++i) {
        std::string g = good_;
        // Every third round first cuts the file to a random shorter length, possibly empty.
        if (i % 3 == 0)
            g.resize(next() % g.size());
        // Then 1 to 4 bytes are XORed with a value from 1 to 255, so each hit really changes its
        // byte. Odd rounds hit only the first 64 bytes and even rounds hit anywhere.
        for (int k = 0; k < 1 + i % 4; ++k)
            if (!g.empty())
                g[next() % std::min<size_t>(g.size(), i % 2 ? 64 : g.size())] ^=
                    static_cast<char>(1 + next() % 255);
        uint32_t code = Expand(g, dir_.File("out"));
        EXPECT_TRUE(allowed.count(code)) << std::hex << code << " in round " << std::dec << i;
    }
}

TEST_F(GZipWorkers, WorkerFailures) {
    {
        // A missing input, an empty output path and an existing output without overwrite each
        // fail, and the existing file keeps its contents.
        TGUnZipThread w(dir_.File("missing.gz"), dir_.File("o"));
        EXPECT_EQ(RunWorker(w), 0x310Eu);
    }
    {
        TGUnZipThread w(gz_, "");
        EXPECT_EQ(RunWorker(w), 0x3101u);
    }
    {
        WriteBytes(dir_.File("exists"), "keep me");
        TGUnZipThread w(gz_, dir_.File("exists"));
        EXPECT_EQ(RunWorker(w), 0x3101u);
        EXPECT_EQ(ReadBytes(dir_.File("exists")), "keep me");
    }
    {
        std::string encrypted = good_;
        // Setting the encryption flag on a plain copy makes a reader with no cipher refuse it with
        // 0x310B.
        encrypted[3] |= 0x20;
        WriteBytes(dir_.File("e.gze"), encrypted);
        TGUnZipThread w(dir_.File("e.gze"), dir_.File("o2"));
        EXPECT_EQ(RunWorker(w), 0x310Bu);
    }
    {
        // A missing source fails on the compressing side with 0x210E.
        TGZipThread w(dir_.File("missing"), dir_.File("m.gz"));
        EXPECT_EQ(RunWorker(w), 0x210Eu);
    }
}

// limit and mode go to test::FailingStream. zipCode and unzipCode are the codes the compressing
// and expanding workers must return.
struct FullDiskCase {
    size_t limit;
    test::FailMode mode;
    uint32_t zipCode, unzipCode;
};

TEST_F(GZipWorkers, FullOrBrokenDestination) {
    // Both limits give the same codes; only the failure mode changes them.
    const std::vector<FullDiskCase> cases = {
        {10, test::FailMode::ShortWrite, 0x2107, 0x3107},
        {10, test::FailMode::IoError, 0x2105, 0x3105},
        {30000, test::FailMode::ShortWrite, 0x2107, 0x3107},
        {30000, test::FailMode::IoError, 0x2105, 0x3105},
    };
    for (const auto& c : cases) {
        // make builds a fresh FailingStream from the case's values each time it is called.
        auto make = [&] { return std::make_unique<test::FailingStream>(c.limit, c.mode); };
        test::RedirectedWorker<TGZipThread> zip(src_, dir_.File("x.gz"), nullptr, kBuf);
        zip.make = make;
        EXPECT_EQ(RunWorker(zip), c.zipCode) << c.limit;
        test::RedirectedWorker<TGUnZipThread> unzip(gz_, dir_.File("x"), nullptr, kBuf);
        unzip.make = make;
        EXPECT_EQ(RunWorker(unzip), c.unzipCode) << c.limit;
    }
    // Writes to /dev/full fail for lack of space, and this is reported with the same code as a
    // short write. Time stamp and attribute copying are off for this device path.
    TGZipThread full(src_, "/dev/full", nullptr, kBuf);
    full.SetOverwrite(true);
    full.SetCopyTimeStamp(false);
    full.SetCopyAttr(false);
    EXPECT_EQ(RunWorker(full), 0x2107u);
}

TEST_F(GZipWorkers, CancelStopsBothDirections) {
    TGZipThread zip(src_, dir_.File("c.gz"), nullptr, kBuf);
    // Cancelling on the first positive count skips the negative announcement, so each stop comes
    // mid-stream.
    zip.SetOnProgress([&](TFileAction, int64_t count, bool) {
        if (count > 0)
            zip.CancelThread();
    });
    EXPECT_EQ(RunWorker(zip), 0x2080u);
    TGUnZipThread unzip(gz_, dir_.File("c"), nullptr, kBuf);
    unzip.SetOnProgress([&](TFileAction, int64_t count, bool) {
        if (count > 0)
            unzip.CancelThread();
    });
    EXPECT_EQ(RunWorker(unzip), 0x3080u);
}

TEST_F(GZipWorkers, EmptySourceRoundTrip) {
    WriteBytes(dir_.File("empty"), "");
    TGZipThread zip(dir_.File("empty"), dir_.File("empty.gz"));
    ASSERT_EQ(RunWorker(zip), 0u);
    // Ratio is -1 when the source is empty.
    EXPECT_EQ(zip.Ratio(), -1);
    TGUnZipThread unzip(dir_.File("empty.gz"), dir_.File("empty.out"));
    ASSERT_EQ(RunWorker(unzip), 0u);
    // Expanding the empty copy still creates the output file.
    EXPECT_TRUE(FileExists(dir_.File("empty.out")));
    EXPECT_EQ(ReadBytes(dir_.File("empty.out")), "");
}

} // namespace
} // namespace tx
