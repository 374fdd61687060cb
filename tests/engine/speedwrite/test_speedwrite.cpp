// The fast write paths: noise that is stored instead of deflated wherever it lies in a
// file, and archive entries encrypted on the reading threads. Peers accept every copy and
// archive, the files come back as they were, and a file that cannot be read keeps its last
// encrypted entry.

#include "formats/ExtFileTools/GZipThread.h"
#include "formats/PasswordText.h"
#include "formats/zip/TZipWrite.h"
#include "tests/common/TempDir.h"
#include "tests/engine/archives/ArchiveFixture.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/WorkerRun.h"

#include <gtest/gtest.h>

namespace tx::test {
namespace {

constexpr size_t kMiB = 1 << 20;

struct MixCase {
    const char* Name;
    std::string Content;
};

// Noise before, between and after text, on and off the 1 MiB chunk borders.
const std::vector<MixCase>& Mixes() {
    static const std::vector<MixCase> mixes = {
        {"noise_then_text", RandomBytes(3 * kMiB / 2) + SampleText(kMiB)},
        {"text_then_noise_tail", SampleText(kMiB) + RandomBytes(300001)},
        {"noise_between_text", SampleText(kMiB) + RandomBytes(kMiB) + SampleText(kMiB + 3)},
        {"noise_one_chunk", RandomBytes(kMiB)},
        {"noise_small", RandomBytes(70000)},
        {"noise_then_one_byte", RandomBytes(kMiB) + "x"},
    };
    return mixes;
}

TEST(StoredNoise, GzipCopiesExpandToTheSourceAndStaySmall) {
    TempDir dir;
    for (const auto& m : Mixes()) {
        SCOPED_TRACE(m.Name);
        std::string src = dir.File(m.Name), gz = src + ".gz";
        WriteBytes(src, m.Content);
        TGZipThread worker(src, gz);
        ASSERT_EQ(RunWorker(worker), 0u);
        std::string back, peer;
        EXPECT_EQ(Shell("gzip -dc " + Quote(gz), &back), 0);
        EXPECT_TRUE(back == m.Content);
        ASSERT_EQ(Shell("gzip -6 -c " + Quote(src), &peer), 0);
        EXPECT_LE(ReadBytes(gz).size(), peer.size() * 101 / 100);
    }
}

TEST(StoredNoise, ZipEntriesPassThePeers) {
    TempDir dir;
    std::string zipPath = dir.File("mixes.zip");
    {
        TZipWrite zip(zipPath);
        for (const auto& m : Mixes())
            zip.AddBytes(m.Name, m.Content, {});
        zip.Close();
    }
    EXPECT_EQ(Shell("unzip -tq " + Quote(zipPath) + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(Shell("7z t " + Quote(zipPath) + " >/dev/null 2>&1"), 0);
    for (const auto& m : Mixes()) {
        std::string back;
        EXPECT_EQ(Shell("unzip -p " + Quote(zipPath) + " " + Quote(m.Name), &back), 0);
        EXPECT_TRUE(back == m.Content) << m.Name;
    }
}

class EncryptedArchive : public ArchiveTest {
protected:
    static constexpr const char* kPassword = "worker keys";

    void MakeMixedTree() {
        std::vector<TreeFile> files = {{"Mail/Inbox", MailText(2 * kMiB + 5, 1)},
                                       {"Mail/empty", ""}};
        for (const auto& m : Mixes())
            files.push_back({std::string("media/") + m.Name, m.Content});
        for (int i = 0; i < 40; ++i)
            files.push_back({"small/s" + std::to_string(i), MailText(1000 + i * 997, 20 + i)});
        MakeTree(files);
        WriteArchiveJob(1, {{"Encrypt", "3"},
                            {"FixPassword", "1"},
                            {"Password", EncryptPasswordText(BuildTextKey(), kPassword)}});
    }
};

TEST_F(EncryptedArchive, EveryEntryComesBackThroughThePeer) {
    MakeMixedTree();
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_TRUE(PeerTestPasses(OneArchive(), kPassword));
    EXPECT_FALSE(PeerTestPasses(OneArchive(), "another password"));
    EXPECT_EQ(Tree(ExtractWithUnzip(1, kPassword)), AsArchived(Tree(Profile())));
}

// A changed file that cannot be read now is an error, and its entry from the last run
// stays, still opening with the password.
TEST_F(EncryptedArchive, UnreadableFileKeepsItsEncryptedEntry) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the engine as another user";
    MakeMixedTree();
    std::string asUser = AsNobody();
    ASSERT_EQ(Engine(Quote(JobFile()), asUser), 0) << lastOutput;
    std::string before = ReadBytes(Profile() + "/Mail/Inbox");
    WriteFile(Profile() + "/Mail/Inbox", MailText(300100, 8), 0);
    EXPECT_EQ(Engine(Quote(JobFile()), asUser), 4) << lastOutput;
    EXPECT_TRUE(PeerTestPasses(OneArchive(), kPassword));
    auto extracted = Tree(ExtractWithUnzip(1, kPassword));
    EXPECT_EQ(extracted["Mail/Inbox"].Data, before);
    EXPECT_EQ(extracted["media/noise_small"].Data, Mixes()[4].Content);
}

} // namespace
} // namespace tx::test
