// What a backup job selects and where it puts it: job keys, filters, layout, names.

#include "engine/BackupRun.h"
#include "engine/DestinationLayout.h"
#include "engine/JobSpec.h"
#include "engine/SourceScan.h"
#include "foundation/MemIniFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tx {
namespace {

namespace fs = std::filesystem;

// Builds the in-memory INI from literal text, so each test can state a whole job inline.
TMemIniFile Job(const std::string& text) {
    TMemIniFile ini;
    ini.SetText(text);
    return ini;
}

// A mail-profile job: one enabled source whose path ends in a slash, global folder masks under
// [DirFilter], a file filter, an Exclude list and a disabled second source. DirCount says 2, but
// the tests expect only the enabled section to become a source.
const char* kMailJob =
    "[Global]\nDestination=/backup\nDriveId=Drv?\nCompress=1\n"
    "CompressAsZip=1\nNoCompTypes=zip,gz,jpg\nDirCount=2\n"
    "[DirFilter]\nMask000=*cache*\nMask001=calendar-data\nCount=2\n"
    "[Dir000]\nEnabled=1\nSource=/home/ann/.thunderbird/x.default/\n"
    "FilterMode=2\nFilter=parent.lock|global-messages-db.sqlite\n"
    "BackupMode=1\nExclude=SQLITE-SHM,LOCK\nDirFilter=*cache*,calendar-data\n"
    "[Dir001]\nEnabled=0\nSource=/home/ann/.thunderbird/x.default/calendar-data\n";

// ReadBackupJob reports success with an empty string; the ASSERT stops the test before Sources[0]
// is indexed after a failed read.
TEST(EngineJob, ReadsTheKeysOfAMailJob) {
    TBackupJobSpec job;
    ASSERT_EQ(ReadBackupJob(Job(kMailJob), job), "");
    ASSERT_EQ(job.Sources.size(), 1u); // Dir001 is disabled
    // The trailing slash of the Source key is expected to be dropped.
    EXPECT_EQ(job.Sources[0].Source, "/home/ann/.thunderbird/x.default");
    // The comma list of the DirFilter key is expected back joined with '|'.
    EXPECT_EQ(job.Sources[0].DirFilter, "*cache*|calendar-data");
    EXPECT_EQ(job.GlobalDirMasks, (std::vector<std::string>{"*cache*", "calendar-data"}));
    EXPECT_TRUE(job.Storage() == TStorage::ZipCopy);
    // BackupCount is expected to be 1 even though DirCount is 2, matching the single enabled
    // source.
    EXPECT_EQ(job.BackupCount, 1);
}

TEST(EngineJob, InvalidJobsSayWhy) {
    // Each text breaks exactly one requirement, and every one must produce a non-empty reason.
    const char* cases[] = {
        "",                                                             // no Global
        "[Global]\nDirCount=1\n[Dir000]\nSource=/a\n",                  // no destination
        "[Global]\nDestination=/b\nDirCount=0\n",                       // no source
        "[Global]\nDestination=/b\nDirCount=1\n[Dir000]\nSource=rel\n", // relative source
        "[Global]\nDestination=/b\nDestMode=7\nDirCount=1\n[Dir000]\nSource=/a\n",
        "[Global]\nDestination=/b\nFtpBackup=1\nDirCount=1\n[Dir000]\nSource=/a\n",
        "[Global]\nDestination=/b\nZipArchive=1\nZipSplitSize=10\nDirCount=1\n[Dir000]\n"
        "Source=/a\n",
    };
    for (const char* text : cases) {
        TBackupJobSpec job;
        // Streaming the text into the failure message shows which case was accepted by mistake.
        EXPECT_NE(ReadBackupJob(Job(text), job), "") << text;
    }
}

// Each row gives a storage form and the suffix it should add: encryption alone gives ".enc", gzip
// gives ".gz", gzip plus Encrypt 3 gives ".gze". A NoCompTypes match skips gzip even as "JPG", but
// zip copies ignore that list.
TEST(EngineJob, StoredNamesFollowTheStorageForm) {
    struct Case {
        bool compress, asZip;
        int encrypt;
        const char* name;
        const char* suffix;
    } cases[] = {
        {false, false, 0, "a.txt", ""},    {false, false, 2, "a.txt", ".enc"},
        {true, false, 0, "a.txt", ".gz"},  {true, false, 0, "b.jpg", ""},
        {true, false, 3, "a.txt", ".gze"}, {true, false, 3, "b.JPG", ".enc"},
        {true, true, 0, "a.txt", ".zip"},  {true, true, 0, "b.jpg", ".zip"},
    };
    for (const auto& c : cases) {
        TBackupJobSpec job;
        job.Compress = c.compress;
        job.CompressAsZip = c.asZip;
        job.Encrypt = c.encrypt;
        job.NoCompTypes = {"jpg"};
        EXPECT_EQ(StoredSuffix(job, c.name), c.suffix) << c.name;
        // The stored name is mapped back to candidate source names, and the original name only has
        // to be among them.
        auto names = SourceNamesOfStored(job, std::string(c.name) + c.suffix);
        EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end()) << c.name;
    }
}

TEST(EngineJob, DriveFolderLayout) {
    TBackupJobSpec job;
    // With DriveId unset the drive folder is expected to be "Drv"; a set DriveId loses its '?',
    // and DestMode 1 drops the drive folder altogether.
    EXPECT_EQ(DestinationFolder("/b", job, "/home/ann/p"), "/b/Drv/home/ann/p");
    job.DriveId = "Lw?";
    EXPECT_EQ(DestinationFolder("/b", job, "/home/ann/p"), "/b/Lw/home/ann/p");
    job.DestMode = 1;
    EXPECT_EQ(DestinationFolder("/b", job, "/home/ann/p"), "/b/home/ann/p");
}

// Arguments are two times, a tolerance and a summer-time flag. For example, 4601 - 1000 = 3601 is
// one hour plus one second; with the flag that is 1 second off, within 2, and without it, it is
// far outside.
TEST(EngineJob, FileTimesWithToleranceAndSummerTime) {
    EXPECT_TRUE(SameFileTime(1000, 1002, 2, false));
    EXPECT_FALSE(SameFileTime(1000, 1003, 2, false));
    EXPECT_TRUE(SameFileTime(1000, 4601, 2, true));
    EXPECT_FALSE(SameFileTime(1000, 4601, 2, false));
}

class SourceScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run in parallel out of each other's
        // trees.
        root = fs::temp_directory_path() / ("txscan-" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* f :
             {"prefs.js", "parent.lock", "a.sqlite-shm", "Mail/Local/Inbox", "cache2/entries/x",
              "calendar-data/local.sqlite", "Mail/startupCache/y", "ImapMail/srv/INBOX"})
            Write(f);
    }
    void TearDown() override { fs::remove_all(root); }
    // Each file holds its own relative path, so it is never empty and its content differs from
    // every other file.
    void Write(const std::string& rel) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << rel;
    }
    // Sorting the relative paths makes the comparison independent of the order in which the scan
    // visits folders.
    std::vector<std::string> Files(const TSourceSpec& source, std::vector<std::string> masks) {
        auto listing = ScanSource(source, masks, {}, {});
        std::vector<std::string> names;
        for (const auto& f : listing.Files)
            names.push_back(f.RelPath);
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root;
};

TEST_F(SourceScanTest, MailProfileSelection) {
    TBackupJobSpec job;
    std::string text = kMailJob;
    // 33 is the length of the sample path including its trailing slash. Only the first occurrence,
    // in Dir000, is replaced, so the disabled Dir001 keeps its old path.
    text.replace(text.find("/home/ann/.thunderbird/x.default/"), 33, root.string());
    ASSERT_EQ(ReadBackupJob(Job(text), job), "");
    // Excluded by the expectation: parent.lock and a.sqlite-shm through the file filter and
    // Exclude types, and cache2, Mail/startupCache and calendar-data through the folder masks.
    EXPECT_EQ(Files(job.Sources[0], job.GlobalDirMasks),
              (std::vector<std::string>{"ImapMail/srv/INBOX", "Mail/Local/Inbox", "prefs.js"}));
}

TEST_F(SourceScanTest, IncludedTypesAndSubFolders) {
    TSourceSpec source;
    source.Source = root.string();
    // BackupMode 0 with IncludeTypes keeps only files with those extensions, in any folder.
    source.BackupMode = 0;
    source.IncludeTypes = {"js", "sqlite"};
    EXPECT_EQ(Files(source, {}),
              (std::vector<std::string>{"calendar-data/local.sqlite", "prefs.js"}));
    // BackupMode 1 with SubDirs and IncludeDirs keeps everything under Mail, startupCache
    // included, since no masks are passed here.
    source.BackupMode = 1;
    source.SubDirs = {"Mail"};
    source.IncludeDirs = true;
    EXPECT_EQ(Files(source, {}),
              (std::vector<std::string>{"Mail/Local/Inbox", "Mail/startupCache/y"}));
}

} // namespace
} // namespace tx
