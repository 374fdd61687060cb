// AES zip entries extracted with their keys derived ahead in runs: every entry of archives
// whose entry count leaves a partly filled last run opens with its own key, and with a
// wrong password every entry fails, nothing is created and what was there stays.
#include "../PeerTools.h"
#include "../zip/ZipFixtures.h"
#include "formats/zip/TZipRead.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 13;

std::string Content(int i) {
    return "entry " + std::to_string(i) + "\n" + NoiseBytes(3000 + 700 * i, i + 1);
}

struct Row {
    const char* name;
    bool peer; // made by 7z, else by our writer (with a folder entry among the files)
};

class ZipKeysAhead : public ::testing::TestWithParam<Row> {
protected:
    // archive.zip of kFiles files (f0..f12), with the password "secret".
    std::string MakeArchive() {
        const std::string archive = dir.File("archive.zip");
        if (GetParam().peer) {
            fs::create_directories(dir.Path() / "src");
            for (int i = 0; i < kFiles; ++i)
                WriteBytes(dir.File("src/f" + std::to_string(i)), Content(i));
            EXPECT_EQ(Shell("cd " + Quote(dir.Path().string()) +
                            " && 7z a -tzip -mem=AES256 -psecret archive.zip src >/dev/null"),
                      0);
        } else {
            std::vector<FixtureEntry> entries;
            for (int i = 0; i < kFiles; ++i) {
                if (i == 5)
                    entries.push_back({"src/sub/", ""});
                entries.push_back({"src/f" + std::to_string(i), Content(i), i % 3 != 0});
            }
            WriteArchive(archive, entries, "secret");
        }
        return archive;
    }

    // A job for each file into out, the files named by their entry's last part.
    std::vector<TZipExtractJob> Jobs(TZipRead& zip, const fs::path& out) {
        zip.ReadDirectory();
        std::vector<TZipExtractJob> jobs;
        for (size_t i = 0; i < zip.Directory().size(); ++i)
            if (!zip.Directory()[i].Header.IsDir)
                jobs.push_back({static_cast<int>(i),
                                (out / fs::path(zip.Directory()[i].Name).filename()).string()});
        EXPECT_EQ(jobs.size(), static_cast<size_t>(kFiles));
        return jobs;
    }

    TempDir dir;
};

TEST_P(ZipKeysAhead, EveryEntryOpensWithItsKey) {
    const std::string archive = MakeArchive();
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    TZipRead zip(archive, "secret");
    const std::vector<TZipExtractJob> jobs = Jobs(zip, out);
    size_t heard = 0;
    zip.ExtractFiles(jobs, false, [&](size_t job, const EZipError* error) {
        EXPECT_EQ(job, heard++);
        EXPECT_EQ(error, nullptr) << jobs[job].Dest << ": " << (error ? error->what() : "");
    });
    EXPECT_EQ(heard, jobs.size());
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(ReadBytes((out / ("f" + std::to_string(i))).string()), Content(i)) << i;
}

TEST_P(ZipKeysAhead, WrongPasswordCreatesNothingAndKeepsWhatWasThere) {
    const std::string archive = MakeArchive();
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    WriteBytes((out / "f4").string(), "the earlier version");
    TZipRead zip(archive, "not the secret");
    const std::vector<TZipExtractJob> jobs = Jobs(zip, out);
    size_t failed = 0;
    zip.ExtractFiles(jobs, false,
                     [&](size_t, const EZipError* error) { failed += error != nullptr; });
    EXPECT_EQ(failed, jobs.size());
    EXPECT_EQ(ReadBytes((out / "f4").string()), "the earlier version");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipKeysAhead,
                         ::testing::Values(Row{"SevenZip", true}, Row{"Ours", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tx::test
