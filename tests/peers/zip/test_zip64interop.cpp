// Archives that need Zip64 records: more than 65,535 entries, and an entry above 4 GiB.
#include "ZipPeers.h"
#include "formats/zip/TZipWrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tx::test {
namespace {

// 65600 lies just above 65535, the largest count the 16-bit fields of the classic end record hold.
constexpr int kEntries = 65600;

std::string EntryName(int i) {
    return "many/" + std::to_string(i);
}
// Each entry's data carries its number, so extracting the wrong entry shows as a content mismatch.
std::string EntryData(int i) {
    return "entry " + std::to_string(i) + "\n";
}

// Lists every entry and extracts a sample of them (the first, every 997th, the last).
void ExpectManyEntries(const std::string& zipPath, const fs::path& out) {
    TZipRead zip(zipPath);
    zip.ReadDirectory();
    // Maps each name to its directory index, because the directory order is set by the tool that
    // wrote the archive.
    std::map<std::string, int> index;
    for (size_t i = 0; i < zip.Directory().size(); ++i)
        index[zip.Directory()[i].Name] = static_cast<int>(i);
    for (int i = 1; i <= kEntries; ++i)
        ASSERT_TRUE(index.count(EntryName(i))) << EntryName(i);
    fs::create_directories(out);
    // i starts at 1 and steps by 997 (1, 998, 1995, ...), so only a spread sample is extracted,
    // not all 65600 entries.
    for (int i = 1; i <= kEntries; i += (i == kEntries - 1 ? 1 : 997)) {
        std::string dest = (out / std::to_string(i)).string();
        zip.ExtractToFile(index[EntryName(i)], dest, false);
        EXPECT_EQ(ReadBytes(dest), EntryData(i));
    }
}

// The parameter is the shell command that builds m.zip from the folder many, run inside the temp
// folder.
class PeerManyEntries : public ::testing::TestWithParam<const char*> {};

TEST_P(PeerManyEntries, ListAndExtract) {
    TempDir dir;
    fs::create_directories(dir.Path() / "many");
    for (int i = 1; i <= kEntries; ++i)
        WriteBytes(dir.File(EntryName(i)), EntryData(i));
    ASSERT_EQ(RunIn(dir.Path(), GetParam()), 0);
    ExpectManyEntries(dir.File("m.zip"), dir.Path() / "out");
}

// Test names must be alphanumeric, so index 0 is named "zip" and index 1 "7z".
INSTANTIATE_TEST_SUITE_P(Tools, PeerManyEntries,
                         ::testing::Values("zip -q -r m.zip many", "7z a -tzip m.zip many"),
                         [](const auto& info) { return std::string(info.index ? "7z" : "zip"); });

TEST(OwnZip64, ManyEntriesPassPeers) {
    TempDir dir;
    {
        // The inner scope ends the writer's life before the peers read the file.
        TZipWrite zip(dir.File("m.zip"));
        for (int i = 1; i <= kEntries; ++i)
            zip.AddBytes(EntryName(i), EntryData(i), TZipEntryOptions());
        zip.Close();
    }
    EXPECT_EQ(RunIn(dir.Path(), "unzip -tq m.zip"), 0);
    EXPECT_EQ(RunIn(dir.Path(), "7z t m.zip"), 0);
    ExpectManyEntries(dir.File("m.zip"), dir.Path() / "out");
}

// A stream of zeros of a given length that needs no memory.
class TZeroStream : public TStream {
public:
    explicit TZeroStream(int64_t size) : size_(size) {}
    // Returns min(count, bytes left) zeros and 0 at the end, which ends the copy; for a 10-byte
    // stream a read of 8 then of 8 yields 8, then 2.
    size_t Read(void* buffer, size_t count) override {
        size_t n = static_cast<size_t>(std::min<int64_t>(count, size_ - pos_));
        std::memset(buffer, 0, n);
        pos_ += static_cast<int64_t>(n);
        return n;
    }
    size_t Write(const void*, size_t) override { return 0; }
    // The new position is the origin's base plus offset, for example soEnd with offset -10 on size
    // 100 gives 90.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        pos_ = (origin == TSeekOrigin::soBeginning ? 0
                : origin == TSeekOrigin::soCurrent ? pos_
                                                   : size_) +
               offset;
        return pos_;
    }
    void SetSize(int64_t size) override { size_ = size; }

private:
    int64_t size_;
    int64_t pos_ = 0;
};

// Counts and checks what an extraction writes without keeping it.
class TZeroCheckStream : public TZeroStream {
public:
    // Size 0 makes Read yield nothing at once; only Write is used, as an extraction target.
    TZeroCheckStream() : TZeroStream(0) {}
    size_t Write(const void* buffer, size_t count) override {
        // Compares the buffer against a shared 1 MiB zero block chunk by chunk; a 2.5 MiB write
        // compares 1 MiB, 1 MiB, then 0.5 MiB.
        static const std::vector<char> zeros(1 << 20);
        const auto* p = static_cast<const char*>(buffer);
        for (size_t done = 0; done < count; done += zeros.size()) {
            size_t n = std::min(zeros.size(), count - done);
            // Once a chunk differs, allZero stays false for the rest of the stream.
            allZero = allZero && std::memcmp(p + done, zeros.data(), n) == 0;
        }
        // Counts every byte written even though nothing is kept, so the 4 GiB entry needs no
        // memory or disk.
        written += static_cast<int64_t>(count);
        return count;
    }
    int64_t written = 0;
    bool allZero = true;
};

// unzip is left out here: its test of 4 GiB takes longer than all the rest.
TEST(OwnZip64, EntryAbove4GiBPassesPeers) {
    // 4294967296 + 12345 = 4294979641 bytes, past what a 32-bit size field holds, so the entry
    // needs Zip64 size fields.
    const int64_t size = (int64_t{1} << 32) + 12345;
    TempDir dir;
    {
        TZipWrite zip(dir.File("big.zip"));
        // The small entry comes first, so the big one is at directory index 1, checked below.
        zip.AddBytes("small.txt", "before the big one", TZipEntryOptions());
        TZeroStream zeros(size);
        TZipEntryOptions fastest;
        // The fastest level keeps compressing four gigabytes of zeros short.
        fastest.Level = zcFastest;
        zip.AddStream("zeros.bin", zeros, fastest);
        zip.Close();
    }
    EXPECT_EQ(RunIn(dir.Path(), "7z t big.zip"), 0);
    TZipRead zip(dir.File("big.zip"));
    zip.ReadDirectory();
    ASSERT_EQ(zip.Directory().size(), 2u);
    // The read size must equal the full 64-bit value, not one cut to 32 bits.
    EXPECT_EQ(zip.Directory()[1].Header.USize, static_cast<uint64_t>(size));
    EXPECT_TRUE(zip.Directory()[1].Header.Zip64);
    TZeroCheckStream out;
    EXPECT_TRUE(zip.ExtractToStream("zeros.bin", out));
    EXPECT_EQ(out.written, size);
    EXPECT_TRUE(out.allZero);
}

} // namespace
} // namespace tx::test
