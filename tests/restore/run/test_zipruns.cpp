// The zip-mode scans and runs, and the runs from folders inside archives, on archives
// written by our own writer: split, AES-encrypted with encrypted names, per folder.
#include "formats/zip/TZipWrite.h"
#include "restore/run/RestoreRun.h"
#include "tests/formats/SampleData.h"
#include "tests/restore/run/RunFixture.h"

namespace tx {
namespace {

using namespace Test;

constexpr int64_t kTime = 1710000000; // even seconds: DOS times keep two-second steps

// Each test gets its own temporary tree, scripted prompts and a fresh TRestoreRun bound to those
// prompts. list_ carries a scan's result into the run call that follows it.
class ZipRuns : public ::testing::Test {
protected:
    // Fixes the process mask so the modes of created files and folders do not depend on the mask
    // the test runner was started with.
    void SetUp() override { umask(022); }

    // Stamps each original with a time that grows by two seconds per character of its relative
    // path, so every time stays even. For example, "top.txt" (7 characters) gets kTime + 14.
    std::string Original(const std::string& rel, const std::string& data, mode_t mode = 0644) {
        std::string path = t_.Write("orig/" + rel, data);
        Stamp(path, kTime + 2 * static_cast<int64_t>(rel.size()), mode);
        return path;
    }

    // The originals as one archive split into 64 KiB segments, encrypted with its names.
    std::string SplitArchive() {
        // Entries are added in this order, and the expected listings in the tests follow it.
        const char* names[] = {"top.txt", "docs/a.txt", "docs/b.bin", "docs/deep/c.txt",
                               "docs/ro.txt"};
        Original("top.txt", "top");
        Original("docs/a.txt", test::SampleText(200000));
        Original("docs/b.bin", test::SampleText(150000, 9));
        Original("docs/deep/c.txt", test::SampleText(3000, 4));
        Original("docs/ro.txt", "read only", 0444);
        std::string archive = t_.Path("arch/all.zip");
        std::filesystem::create_directories(t_.Path("arch"));
        // The last argument is the 64 KiB segment size. The check below that all.z01 exists proves
        // the archive really was split.
        TZipWrite zip(archive, kPassword, 3, true, 65536);
        for (const char* name : names)
            zip.AddFile(name, t_.Path("orig/") + name, true);
        zip.Close();
        EXPECT_TRUE(FileExists(t_.Path("arch/all.z01")));
        return archive;
    }

    // Builds an archive straight from memory with the writer's defaults. Every entry gets the same
    // DOS time, so a test can make one archive newer than another by passing a different dosTime.
    static void WriteArchive(const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& entries,
                             uint32_t dosTime = 0x58210000) {
        // The parent is created first because tests place archives in folders that do not exist
        // yet, such as root/sub.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TZipWrite zip(path);
        for (const auto& [name, data] : entries) {
            TZipEntryOptions options;
            options.DosTime = dosTime;
            zip.AddBytes(name, data, options);
        }
        zip.Close();
    }

    // Flattens the transfer list to "type:name" strings, with "+" added when the entry is
    // selected, so a whole listing is checked in one assertion. A selected entry of type 3 named
    // top.txt becomes "3:top.txt+".
    std::vector<std::string> Names(const TFileTransferList& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(std::to_string(list.GetFileType(i)) + ":" + list.Strings(i) +
                            (list.GetSelected(i) ? "+" : ""));
        return names;
    }

    TempTree t_;
    ScriptedPrompts prompts_;
    // The second argument reappears as the heading of the log line checked in the first test.
    TRestoreRun run_{prompts_, "Restore files from zip archive", "TxRestore"};
    TFileTransferList list_;
};

TEST_F(ZipRuns, SplitAesArchiveWithEncryptedNames) {
    std::string archive = SplitArchive();
    // The first scripted password is rejected, so the scan must prompt a second time. The prompt
    // texts checked below differ between the first request and the retry.
    prompts_.Passwords = {{paOk, "wrong"}, {paOk, kPassword}};
    ASSERT_TRUE(run_.ScanZipArchive(archive, list_));
    ASSERT_EQ(prompts_.PasswordPrompts.size(), 2u);
    EXPECT_NE(prompts_.PasswordPrompts[0].find("has encrypted filenames"), std::string::npos);
    EXPECT_NE(prompts_.PasswordPrompts[1].find("is invalid! Please try again!"), std::string::npos);
    // A folder entry is emitted again whenever the entries return to it, as ./docs is before
    // ro.txt after the deeper folder.
    EXPECT_EQ(Names(list_),
              (std::vector<std::string>{"0:all.zip", "1:./", "3:top.txt+", "2:./docs+", "3:a.txt+",
                                        "3:b.bin+", "2:./docs/deep+", "3:c.txt+", "2:./docs+",
                                        "3:ro.txt+"}));
    run_.RunZipArchive(list_, t_.Path("target"));
    ExpectSameTree(t_.Path("orig"), t_.Path("target"));
    EXPECT_EQ(run_.ErrorCount(), 0u);
    EXPECT_EQ(prompts_.PasswordPrompts.size(), 2u); // the scan's password served the run
    EXPECT_EQ(prompts_.Infos, std::vector<std::string>{"5 files copied"});
    EXPECT_TRUE(Contains(run_.LogList(), "Restore files from zip archive: " + archive));
}

// A path that continues past the archive name addresses a folder inside it. The folder path is
// kept below the target, so c.txt lands in target/docs/deep.
TEST_F(ZipRuns, WholeDirectoryAndSelectedFilesFromAFolderInsideTheArchive) {
    std::string archive = SplitArchive();
    run_.Options.Overwrite.Mode = omAlways;
    run_.RunWholeDirectory(archive + "/docs/deep", t_.Path("target"));
    EXPECT_EQ(TreeNames(t_.Path("target")),
              (std::vector<std::string>{"docs", "docs/deep", "docs/deep/c.txt"}));
    ExpectSameTree(t_.Path("orig/docs/deep"), t_.Path("target/docs/deep"));
    EXPECT_EQ(prompts_.Infos, std::vector<std::string>{"1 of 1 files restored"});

    // gone.txt is not in the archive, so it fails alone with a two-line error: the name as
    // archive:entry, then the reason. a.txt is still restored.
    run_.RunSelectedFiles(archive + "/docs", {"a.txt", "gone.txt"}, t_.Path("target2"));
    EXPECT_EQ(TempTree::Read(t_.Path("target2/docs/a.txt")),
              TempTree::Read(t_.Path("orig/docs/a.txt")));
    EXPECT_EQ(run_.ErrorCount(), 1u);
    EXPECT_EQ(run_.ErrorList()[0], "Error restoring file: " + archive + ":docs/gone.txt");
    EXPECT_EQ(run_.ErrorList()[1], "   Error - File not found");
}

// The entries go x, then y, then x again. The scan does not merge the two x runs but emits a
// folder entry at each change, and a root-level file after them reopens ./.
TEST_F(ZipRuns, EntriesAlternatingBetweenFoldersOpenAFolderAtEveryChange) {
    WriteArchive(t_.Path("one.zip"),
                 {{"x/1.txt", "1"}, {"y/2.txt", "2"}, {"x/3.txt", "3"}, {"4.txt", "4"}});
    ASSERT_TRUE(run_.ScanZipArchive(t_.Path("one.zip"), list_));
    EXPECT_EQ(Names(list_),
              (std::vector<std::string>{"0:one.zip", "1:./", "2:./x+", "3:1.txt+", "2:./y+",
                                        "3:2.txt+", "2:./x+", "3:3.txt+", "2:./+", "3:4.txt+"}));
    EXPECT_TRUE(prompts_.PasswordPrompts.empty());
    // A missing archive makes the scan return false and report the folder it searched rather than
    // the file name.
    EXPECT_FALSE(run_.ScanZipArchive(t_.Path("none.zip"), list_));
    EXPECT_EQ(prompts_.Errors,
              std::vector<std::string>{"No matching zip archive found in\r\n" + t_.Path()});
}

// Per the expected listing, every folder below root appears, even one with no archive (none) or
// whose archive holds only a folder entry (void). The entry inner/d.txt from a subfolder of an
// archive is not listed.
TEST_F(ZipRuns, PerFolderArchivesWithAFolderWithoutArchive) {
    WriteArchive(t_.Path("root/b.zip"), {{"a.txt", "a old"}, {"x.txt", "x"}});
    // The same name in a second archive of the folder: the newer copy is chosen.
    WriteArchive(t_.Path("root/B.ZIP"), {{"a.txt", "a new"}}, 0x58220000);
    std::filesystem::create_directories(t_.Path("root/none"));
    WriteArchive(t_.Path("root/sub/b.zip"), {{"c.txt", "c"}, {"inner/d.txt", "skipped"}});
    WriteArchive(t_.Path("root/void/b.zip"), {{"folder/", ""}});
    ASSERT_TRUE(run_.ScanZipArchivesPerFolder(t_.Path("root/b.zip"), list_));
    std::vector<std::string> names = Names(list_);
    ASSERT_FALSE(names.empty());
    names.erase(names.begin()); // the root, shortened for display
    // Of the two a.txt entries, only the one from B.ZIP is selected. x.txt in the older archive
    // stays selected because no other copy competes with it.
    EXPECT_EQ(names, (std::vector<std::string>{"2:./+", "1:B.ZIP", "3:a.txt+", "1:b.zip", "3:a.txt",
                                               "3:x.txt+", "6:./none+", "2:./sub+", "1:b.zip",
                                               "3:c.txt+", "6:./void+", "6:b.zip"}));
    // none and void come back as empty folders in the target.
    run_.RunZipArchive(list_, t_.Path("target"));
    EXPECT_EQ(TreeNames(t_.Path("target")),
              (std::vector<std::string>{"a.txt", "none", "sub", "sub/c.txt", "void", "x.txt"}));
    EXPECT_EQ(TempTree::Read(t_.Path("target/a.txt")), "a new");
    EXPECT_EQ(run_.ErrorCount(), 0u);
}

// The list keeps what the scan saw. Overwriting b.zip with plain text afterwards makes only that
// archive fail, while the sub archive is still restored and the detail text sums up both.
TEST_F(ZipRuns, ArchiveUnreadableAtRunTimeIsAnErrorAndTheRunGoesOn) {
    WriteArchive(t_.Path("root/b.zip"), {{"a.txt", "a"}});
    WriteArchive(t_.Path("root/sub/b.zip"), {{"c.txt", "c"}});
    ASSERT_TRUE(run_.ScanZipArchivesPerFolder(t_.Path("root/b.zip"), list_));
    t_.Write("root/b.zip", "damaged since the scan");
    run_.RunZipArchive(list_, t_.Path("target"));
    EXPECT_EQ(TempTree::Read(t_.Path("target/sub/c.txt")), "c");
    EXPECT_FALSE(FileExists(t_.Path("target/a.txt")));
    EXPECT_EQ(run_.ErrorCount(), 1u);
    EXPECT_EQ(run_.ErrorList()[0], "Error restoring file: " + t_.Path("root/b.zip"));
    EXPECT_EQ(prompts_.DetailText, "1 files copied - 1 errors");
}

// Names that climb out through .. are refused one by one at run time while good.txt is restored.
// Nothing appears beside target in out, and the whole-directory run below leaves only good.txt in
// whole.
TEST_F(ZipRuns, EntryNamesMustStayInsideTheDestination) {
    WriteArchive(
        t_.Path("evil.zip"),
        {{"../escaped.txt", "bad"}, {"a/../../escaped2.txt", "bad"}, {"good.txt", "good"}});
    ASSERT_TRUE(run_.ScanZipArchive(t_.Path("evil.zip"), list_));
    run_.RunZipArchive(list_, t_.Path("out/target"));
    EXPECT_EQ(TreeNames(t_.Path("out")), (std::vector<std::string>{"target", "target/good.txt"}));
    EXPECT_EQ(run_.ErrorCount(), 2u);
    EXPECT_TRUE(Contains(run_.ErrorList(), "   Illegal file name \"../escaped.txt\" refused"));
    EXPECT_TRUE(Contains(run_.LogList(), "  *** Illegal file name \"a/../../escaped2.txt\""));

    run_.RunWholeDirectory(t_.Path("evil.zip"), t_.Path("out/whole"));
    EXPECT_EQ(TreeNames(t_.Path("out")),
              (std::vector<std::string>{"target", "target/good.txt", "whole", "whole/good.txt"}));
    EXPECT_EQ(run_.ErrorCount(), 2u);
}

} // namespace
} // namespace tx
