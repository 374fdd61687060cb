// The restore runs shared with the restore window, where data is at stake: copies and
// archives that cannot be read are errors and leave the old files as they were, every
// readable archive is restored beside a damaged one, a lying entry count is damage, and
// links planted in the target are replaced, never written through.
#include "formats/zip/TZipWrite.h"
#include "restore/run/RestoreRun.h"
#include "tests/formats/SampleData.h"
#include "tests/restore/run/RunFixture.h"

#include <unistd.h>

namespace tx {
namespace {

using namespace Test;
namespace fs = std::filesystem;

void WriteArchive(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& password = {}, bool zipCopy = false) {
    fs::create_directories(fs::path(path).parent_path());
    TZipWrite zip(path, password);
    for (const auto& [name, data] : entries) {
        TZipEntryOptions options;
        options.ZipCopy = zipCopy;
        zip.AddBytes(name, data, options);
    }
    zip.Close();
}

class RunSafety : public ::testing::Test {
protected:
    TRestoreRun& Run() {
        run_.Options.Overwrite.Mode = omAlways;
        run_.Options.UnpackGz = true;
        run_.Options.UnpackZip = true;
        return run_;
    }

    TempTree t_;
    ScriptedPrompts prompts_;
    TRestoreRun run_{prompts_, "Restore", "TxRestore"};
    TFileTransferList list_;
};

// ---- A zip copy that cannot be read, in every kind of run ----

enum class Mode { WholeDirectory, SelectedFiles, Schedule };
enum class Harm { CutOneByte, Empty, AesTailCut };

struct DamagedCopyCase {
    const char* Name;
    Mode RunMode;
    Harm Damage;
};
void PrintTo(const DamagedCopyCase& c, std::ostream* os) {
    *os << c.Name;
}

class DamagedZipCopy : public RunSafety, public ::testing::WithParamInterface<DamagedCopyCase> {};

TEST_P(DamagedZipCopy, IsAnErrorAndTheOldFileStays) {
    const DamagedCopyCase& c = GetParam();
    std::string copy = t_.Path("backup/run1/mail.txt.zip");
    WriteArchive(copy, {{"mail.txt", test::SampleText(40000)}},
                 c.Damage == Harm::AesTailCut ? kPassword : "", true);
    auto size = fs::file_size(copy);
    fs::resize_file(copy, c.Damage == Harm::Empty        ? 0
                          : c.Damage == Harm::CutOneByte ? size - 1
                                                         : size - 30);
    t_.Write("target/mail.txt", "the old mail\n");
    switch (c.RunMode) {
    case Mode::WholeDirectory:
        Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
        break;
    case Mode::SelectedFiles:
        Run().RunSelectedFiles(t_.Path("backup/run1"), {"mail.txt.zip"}, t_.Path("target"));
        break;
    case Mode::Schedule:
        Run().Options.Schedule.RestDay = UnixToLocalDateTime(time(nullptr) + 86400);
        run_.RunSchedule(t_.Path("backup"), t_.Path("target"));
        break;
    }
    EXPECT_EQ(run_.ErrorCount(), 1u);
    EXPECT_EQ(TreeNames(t_.Path("target")), std::vector<std::string>{"mail.txt"});
    EXPECT_EQ(TempTree::Read(t_.Path("target/mail.txt")), "the old mail\n");
    EXPECT_FALSE(Contains(run_.LogList(), "(No errors)"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DamagedZipCopy,
    ::testing::Values(
        DamagedCopyCase{"WholeDirectoryCutOneByte", Mode::WholeDirectory, Harm::CutOneByte},
        DamagedCopyCase{"WholeDirectoryEmpty", Mode::WholeDirectory, Harm::Empty},
        DamagedCopyCase{"WholeDirectoryAesTailCut", Mode::WholeDirectory, Harm::AesTailCut},
        DamagedCopyCase{"SelectedFilesCutOneByte", Mode::SelectedFiles, Harm::CutOneByte},
        DamagedCopyCase{"SelectedFilesEmpty", Mode::SelectedFiles, Harm::Empty},
        DamagedCopyCase{"ScheduleAesTailCut", Mode::Schedule, Harm::AesTailCut},
        DamagedCopyCase{"ScheduleEmpty", Mode::Schedule, Harm::Empty}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A user's file named like the copy of another ----

class NamesakeCopies : public RunSafety, public ::testing::WithParamInterface<Copy> {};

// "X" is stored as the copy "X.gz"; the user's own "X.gz" beside it as the copy
// "X.gz.gz", which restores to "X.gz" (and so for zip copies).
TEST_P(NamesakeCopies, BothFilesComeBack) {
    Copy kind = GetParam();
    std::string suffix = StoredSuffix(kind);
    // Whole even seconds, as every copy keeps them.
    Stamp(t_.Write("orig/X", test::SampleText(3000)), 1710000000, 0644);
    Stamp(t_.Write("orig/X" + suffix, test::SampleText(2000, 5)), 1710000002, 0644);
    MakeStoredCopy(t_.Path("orig/X"), t_.Path("backup/run1/X"), kind);
    MakeStoredCopy(t_.Path("orig/X" + suffix), t_.Path("backup/run1/X" + suffix), kind);
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    EXPECT_EQ(run_.ErrorCount(), 0u);
    ExpectSameTree(t_.Path("orig"), t_.Path("target"));
    EXPECT_EQ(TreeNames(t_.Path("target")), (std::vector<std::string>{"X", "X" + suffix}));
}

INSTANTIATE_TEST_SUITE_P(Runs, NamesakeCopies, ::testing::Values(Copy::Gz, Copy::ZipCopy),
                         [](const auto& info) {
                             return std::string(info.param == Copy::Gz ? "Gzip" : "Zip");
                         });

// ---- Archives ----

uint32_t Get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(in[at + i]);
    return v;
}

TEST_F(RunSafety, DamagedFolderArchiveDoesNotHideTheArchivesBelowIt) {
    WriteArchive(t_.Path("backup/backup.zip"), {{"top.txt", "top"}});
    WriteArchive(t_.Path("backup/sub/backup.zip"), {{"s.txt", "sub"}});
    WriteArchive(t_.Path("backup/sub/deeper/backup.zip"), {{"d.txt", "deeper"}});
    fs::resize_file(t_.Path("backup/backup.zip"), fs::file_size(t_.Path("backup/backup.zip")) / 2);
    ASSERT_TRUE(run_.ScanZipArchivesPerFolder(t_.Path("backup/backup.zip"), list_));
    run_.RunZipArchive(list_, t_.Path("target"));
    EXPECT_EQ(TempTree::Read(t_.Path("target/sub/s.txt")), "sub");
    EXPECT_EQ(TempTree::Read(t_.Path("target/sub/deeper/d.txt")), "deeper");
    EXPECT_EQ(run_.ErrorCount(), 1u);
    EXPECT_TRUE(Contains(run_.ErrorList(), t_.Path("backup/backup.zip")));
}

// One hidden name that does not open (its authentication code damaged) fails the whole
// directory: no entry is listed under a name that was never meant for it.
TEST_F(RunSafety, HiddenNameThatDoesNotOpenFailsTheDirectory) {
    std::string archive = t_.Path("backup/hidden.zip");
    fs::create_directories(t_.Path("backup"));
    {
        TZipWrite zip(archive, kPassword, 3, true);
        zip.AddBytes("a.txt", "alpha", {});
        zip.AddBytes("b.txt", "beta", {});
        zip.Close();
    }
    std::string bytes = TempTree::Read(archive);
    size_t dir = Get32(bytes, bytes.size() - 6);
    size_t field = bytes.find(std::string("\x09\x99", 2), dir);
    ASSERT_NE(field, std::string::npos);
    size_t length = static_cast<uint8_t>(bytes[field + 2]) | static_cast<uint8_t>(bytes[field + 3])
                                                                 << 8;
    bytes[field + 4 + length - 1] ^= 0x55;
    t_.Write("backup/hidden.zip", bytes);
    prompts_.Passwords = {{paOk, kPassword}, {paCancel, ""}, {paOk, kPassword}, {paCancel, ""}};
    ASSERT_TRUE(run_.ScanZipArchive(archive, list_));
    EXPECT_EQ(list_.Count(), 2); // the archive alone
    run_.RunZipArchive(list_, t_.Path("target"));
    EXPECT_TRUE(TreeNames(t_.Path("target")).empty());
}

void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// The archive with its end record replaced by the Zip64 records, which claim count entries.
std::string WithZip64Count(std::string zip, uint64_t count) {
    size_t end = zip.size() - 22;
    uint32_t dirSize = Get32(zip, end + 12), dirOffset = Get32(zip, end + 16);
    zip.resize(end);
    Put(zip, 0x06064b50, 4); // Zip64 end record
    Put(zip, 44, 8);
    Put(zip, 45, 2);
    Put(zip, 45, 2);
    Put(zip, 0, 8); // this disk, disk of the directory
    Put(zip, count, 8);
    Put(zip, count, 8);
    Put(zip, dirSize, 8);
    Put(zip, dirOffset, 8);
    Put(zip, 0x07064b50, 4); // its locator
    Put(zip, 0, 4);
    Put(zip, end, 8);
    Put(zip, 1, 4);
    Put(zip, 0x06054b50, 4); // the end record, pointing on to them
    Put(zip, 0, 4);
    Put(zip, 0xFFFF, 2);
    Put(zip, 0xFFFF, 2);
    Put(zip, 0xFFFFFFFF, 4);
    Put(zip, 0xFFFFFFFF, 4);
    Put(zip, 0, 2);
    return zip;
}

struct CountCase {
    const char* Name;
    uint64_t Count;
    bool Readable;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.Name;
}

class Zip64Count : public RunSafety, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Zip64Count, ImpossibleCountIsADamagedArchive) {
    const CountCase& c = GetParam();
    std::string plain = t_.Path("plain.zip");
    WriteArchive(plain, {{"a.txt", "alpha"}});
    std::string archive =
        t_.Write("backup/backup.zip", WithZip64Count(TempTree::Read(plain), c.Count));
    ASSERT_TRUE(run_.ScanZipArchive(archive, list_));
    run_.RunZipArchive(list_, t_.Path("target"));
    EXPECT_EQ(run_.ErrorCount(), c.Readable ? 0u : 1u);
    EXPECT_EQ(FileExists(t_.Path("target/a.txt")), c.Readable);
}

INSTANTIATE_TEST_SUITE_P(Runs, Zip64Count,
                         ::testing::Values(CountCase{"Honest", 1, true},
                                           CountCase{"LowWordZero", uint64_t{1} << 32, false},
                                           CountCase{"LowWordOne", (uint64_t{1} << 32) + 1, false},
                                           CountCase{"Largest", ~uint64_t{0}, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Folders ----

TEST_F(RunSafety, TargetInsideTheSourceIsRefused) {
    t_.Write("backup/run1/a.txt", "a");
    Run().RunWholeDirectory(t_.Path("backup/run1"), t_.Path("backup/run1/restored"));
    run_.RunSchedule(t_.Path("backup"), t_.Path("backup/restored"));
    EXPECT_EQ(prompts_.Errors.size(), 2u);
    EXPECT_FALSE(fs::exists(t_.Path("backup/run1/restored")));
    EXPECT_FALSE(fs::exists(t_.Path("backup/restored")));
}

// ---- Links planted in the target ----

class PlantedLinks : public RunSafety, public ::testing::WithParamInterface<bool> {};

// Links at a file's final name, at a folder's name and at the temporary names the runs
// used to choose (this process's id and a counter): the victims outside keep their
// content and the target gets real files and folders.
TEST_P(PlantedLinks, AreReplacedNeverWrittenThrough) {
    bool fromArchive = GetParam();
    std::string victim = t_.Write("victim.txt", "the victim's own content\n");
    chmod(victim.c_str(), 0444);
    Run();
    fs::create_directories(t_.Path("outside"));
    t_.Write("orig/a.txt", test::SampleText(5000));
    t_.Write("orig/sub/b.txt", test::SampleText(7000, 2));
    fs::create_directories(t_.Path("target"));
    ASSERT_EQ(symlink(victim.c_str(), t_.Path("target/a.txt").c_str()), 0);
    ASSERT_EQ(symlink(t_.Path("outside").c_str(), t_.Path("target/sub").c_str()), 0);
    for (int n = 1; n <= 100; ++n)
        symlink(victim.c_str(),
                t_.Path("target/.txpart-" + std::to_string(getpid()) + "-" + std::to_string(n))
                    .c_str());
    if (fromArchive) {
        WriteArchive(t_.Path("backup/all.zip"),
                     {{"a.txt", TempTree::Read(t_.Path("orig/a.txt"))},
                      {"sub/b.txt", TempTree::Read(t_.Path("orig/sub/b.txt"))}});
        ASSERT_TRUE(run_.ScanZipArchive(t_.Path("backup/all.zip"), list_));
        run_.RunZipArchive(list_, t_.Path("target"));
    } else {
        MakeStoredCopy(t_.Path("orig/a.txt"), t_.Path("backup/run1/a.txt"), Copy::Gz);
        MakeStoredCopy(t_.Path("orig/sub/b.txt"), t_.Path("backup/run1/sub/b.txt"), Copy::Gze);
        run_.RunWholeDirectory(t_.Path("backup/run1"), t_.Path("target"));
    }
    EXPECT_EQ(run_.ErrorCount(), 0u);
    EXPECT_EQ(TempTree::Read(victim), "the victim's own content\n");
    struct stat st {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(fs::is_empty(t_.Path("outside")));
    EXPECT_FALSE(fs::is_symlink(t_.Path("target/a.txt")));
    EXPECT_FALSE(fs::is_symlink(t_.Path("target/sub")));
    EXPECT_EQ(TempTree::Read(t_.Path("target/a.txt")), TempTree::Read(t_.Path("orig/a.txt")));
    EXPECT_EQ(TempTree::Read(t_.Path("target/sub/b.txt")),
              TempTree::Read(t_.Path("orig/sub/b.txt")));
}

INSTANTIATE_TEST_SUITE_P(Runs, PlantedLinks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Archive" : "Folder"; });

} // namespace
} // namespace tx
