// Entries extracted on two threads: a damaged entry between sound ones, made by the peer
// tools, is reported in its place, leaves no file behind and the existing destination as
// it was, while the entries around it (taken by the other thread) are complete.
#include "../PeerTools.h"
#include "../zip/ZipFixtures.h"
#include "formats/zip/TZipRead.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 8;
constexpr int kDamaged = 3;

std::string Content(int i) {
    std::string text;
    while (text.size() < 150000)
        text += "line " + std::to_string(text.size() * (i + 1)) + " of file " + std::to_string(i) +
                "\n";
    return text + NoiseBytes(100000, static_cast<uint32_t>(i + 1));
}

std::string Name(int i) {
    return "f" + std::to_string(i) + ".dat";
}

// The content of the file extracted to path (named fI.dat).
std::string Expected(const fs::path& path) {
    return Content(std::stoi(path.filename().string().substr(1)));
}

// Flips a byte in the middle of the entry's stored data.
void DamageEntry(const std::string& archive, const TPkHeader& h) {
    const std::string all = ReadBytes(archive);
    const size_t local = static_cast<size_t>(h.Offset);
    const auto le16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(all[at])) |
               static_cast<size_t>(static_cast<uint8_t>(all[at + 1])) << 8;
    };
    const size_t data = local + 30 + le16(local + 26) + le16(local + 28);
    const size_t at = data + static_cast<size_t>(h.CSize) / 2;
    PatchFile(archive, at, std::string(1, static_cast<char>(all[at] ^ 0x5A)));
}

struct Row {
    const char* name;
    const char* command; // makes archive.zip of src in the current folder
    const char* password;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class ExtractFilesTest : public ::testing::TestWithParam<Row> {};

// The peer's archive of kFiles files in dir, as archive.zip.
std::string MakeArchive(const TempDir& dir, const Row& row) {
    fs::create_directories(dir.Path() / "src");
    for (int i = 0; i < kFiles; ++i)
        WriteBytes(dir.File("src/" + Name(i)), Content(i));
    EXPECT_EQ(Shell("cd " + Quote(dir.Path().string()) + " && " + row.command + " >/dev/null"), 0);
    return dir.File("archive.zip");
}

// A job for each file into out; the entry named damaged is damaged first.
std::vector<TZipExtractJob> Jobs(TZipRead& zip, const std::string& archive, const fs::path& out,
                                 const std::string& damaged = {}) {
    zip.ReadDirectory();
    std::vector<TZipExtractJob> jobs;
    for (size_t i = 0; i < zip.Directory().size(); ++i) {
        const auto& e = zip.Directory()[i];
        const std::string name = fs::path(e.Name).filename().string();
        if (e.Header.IsDir)
            continue;
        if (name == damaged)
            DamageEntry(archive, e.Header);
        jobs.push_back({static_cast<int>(i), (out / name).string()});
    }
    return jobs;
}

TEST_P(ExtractFilesTest, DamagedEntryBetweenSoundOnes) {
    const Row& row = GetParam();
    TempDir dir;
    const std::string archive = MakeArchive(dir, row);
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    WriteBytes((out / Name(kDamaged)).string(), "the earlier version");
    TZipRead zip(archive, row.password);
    const std::vector<TZipExtractJob> jobs = Jobs(zip, archive, out, Name(kDamaged));
    ASSERT_EQ(jobs.size(), static_cast<size_t>(kFiles));

    std::vector<size_t> heard;
    std::vector<std::string> failed;
    zip.ExtractFiles(jobs, false, [&](size_t job, const EZipError* error) {
        heard.push_back(job);
        if (error)
            failed.push_back(fs::path(jobs[job].Dest).filename().string());
    });

    std::vector<size_t> inOrder(jobs.size());
    for (size_t j = 0; j < inOrder.size(); ++j)
        inOrder[j] = j;
    EXPECT_EQ(heard, inOrder);
    EXPECT_EQ(failed, std::vector<std::string>{Name(kDamaged)});
    EXPECT_EQ(ReadBytes((out / Name(kDamaged)).string()), "the earlier version");
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(out)) {
        ++files;
        const std::string name = f.path().filename().string();
        if (name != Name(kDamaged)) {
            EXPECT_EQ(ReadBytes(f.path().string()), Expected(f.path())) << name;
        }
    }
    EXPECT_EQ(files, static_cast<size_t>(kFiles)) << "a temporary file was left behind";
}

// Stopped after the first entry: the jobs heard of come first in the list, each file is
// there complete exactly when it was reported done, and nothing half-written is left.
TEST_P(ExtractFilesTest, CancelLeavesOnlyCompleteFiles) {
    const Row& row = GetParam();
    TempDir dir;
    const std::string archive = MakeArchive(dir, row);
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    TZipRead zip(archive, row.password);
    const std::vector<TZipExtractJob> jobs = Jobs(zip, archive, out);
    std::vector<bool> done;
    zip.ExtractFiles(jobs, false, [&](size_t job, const EZipError* error) {
        EXPECT_EQ(job, done.size());
        done.push_back(error == nullptr);
        zip.Cancel();
    });
    ASSERT_FALSE(done.empty());
    size_t files = 0;
    for (size_t j = 0; j < jobs.size(); ++j) {
        const bool exists = fs::exists(jobs[j].Dest);
        files += exists;
        EXPECT_EQ(exists, j < done.size() && done[j]) << jobs[j].Dest;
        if (exists) {
            EXPECT_EQ(ReadBytes(jobs[j].Dest), Expected(jobs[j].Dest));
        }
    }
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(out), {})), files);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ExtractFilesTest,
    ::testing::Values(Row{"ZipDeflate", "zip -q -r archive.zip src", ""},
                      Row{"ZipStored", "zip -q -0 -r archive.zip src", ""},
                      Row{"SevenZipAes256", "7z a -tzip -mem=AES256 -psecret archive.zip src",
                          "secret"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tx::test
