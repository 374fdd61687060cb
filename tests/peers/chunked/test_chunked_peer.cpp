// Files large enough to be compressed in several chunks on several threads: the gzip copies
// and zip entries stay single standard streams that gzip, unzip and 7z accept, about as
// small as gzip -6 makes them, and they come back through our own readers, encrypted too.

#include "formats/AesLib.h"
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipThread.h"
#include "formats/zip/TZipWrite.h"
#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/WorkerRun.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using test::Quote;
using test::ReadBytes;
using test::RunWorker;
using test::Shell;
using test::TempDir;
using test::WriteBytes;

constexpr size_t kMiB = 1 << 20;

struct Sample {
    const char* Name;
    std::string Content;
};

// Several chunks each, and a last one that is not full.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"letters.txt", test::SampleText(5 * kMiB / 2)},
        {"mixed.bin", test::SampleText(3 * kMiB / 2) + test::RandomBytes(kMiB + 5)},
    };
    return samples;
}

size_t FileSize(const std::string& path) {
    return ReadBytes(path).size();
}

TEST(ChunkedPeer, GzipCopiesPassGzipAndStaySmall) {
    TempDir dir;
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        std::string src = dir.File(s.Name), gz = src + ".gz", back = src + ".back";
        WriteBytes(src, s.Content);
        TGZipThread worker(src, gz);
        ASSERT_EQ(RunWorker(worker), 0u);
        EXPECT_EQ(Shell("gzip -t " + Quote(gz) + " 2>&1"), 0);
        std::string peer;
        ASSERT_EQ(Shell("gzip -6 -c " + Quote(src), &peer), 0);
        EXPECT_LE(FileSize(gz), peer.size() * 101 / 100);
        TGUnZipThread expand(gz, back);
        ASSERT_EQ(RunWorker(expand), 0u);
        EXPECT_TRUE(ReadBytes(back) == s.Content);
    }
}

TEST(ChunkedPeer, EncryptedGzipCopiesComeBack) {
    TempDir dir;
    const Sample& s = Samples()[1];
    std::string src = dir.File(s.Name), gze = src + ".gze", back = src + ".back";
    WriteBytes(src, s.Content);
    TEncryption writeKey("chunk pass", 3, 65536), readKey("chunk pass", 3, 65536);
    TGZipThread worker(src, gze, &writeKey);
    ASSERT_EQ(RunWorker(worker), 0u);
    TGUnZipThread expand(gze, back, &readKey);
    ASSERT_EQ(RunWorker(expand), 0u);
    EXPECT_TRUE(ReadBytes(back) == s.Content);
}

struct ZipCase {
    const char* Name;
    const char* Password;
    const char* Check; // the peer commands that must accept the archive
};

TEST(ChunkedPeer, ZipEntriesPassUnzipAnd7z) {
    const std::vector<ZipCase> cases = {
        {"plain", "", "unzip -t a.zip && 7z t a.zip"},
        {"aes", "chunk pass", "7z t '-pchunk pass' a.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        {
            TZipWrite zip(dir.File("a.zip"), c.Password, 3);
            for (const auto& s : Samples())
                zip.AddBytes(s.Name, s.Content, TZipEntryOptions{});
            zip.Close();
        }
        EXPECT_EQ(Shell("cd " + Quote(dir.Path().string()) + " && " + c.Check + " >/dev/null"), 0);
    }
}

} // namespace
} // namespace tx
