// The files of an archive on disk: replaced so that a complete archive always exists,
// never written through a link planted at a name the engine writes, and no more open
// than the files inside.

#include "tests/engine/archives/ArchiveFixture.h"

namespace tx::test {
namespace {

std::map<std::string, std::string> SplitJob() {
    return {{"ZipArchive", "1"}, {"ZipSplitSize", "65536"}};
}

// The segment files of the one archive ("backup.z01", ...), with their bytes.
std::map<std::string, std::string> ArchiveFiles(const std::string& dest) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dest))
        if (e.is_regular_file() && e.path().stem() == "backup")
            files[e.path().filename().string()] = ReadBytes(e.path().string());
    return files;
}

// A rename into place fails (a folder holds the name of a segment the new archive
// needs): the old archive stays complete under its names.
TEST_F(ArchiveTest, FailedReplaceLeavesTheOldArchiveWhole) {
    MakeTree({{"a.bin", NoiseBytes(150000, 1)}, {"b.txt", MailText(9000, 2)}});
    WriteBackupJob(SplitJob());
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto old = ArchiveFiles(Dest());
    ASSERT_EQ(old.size(), 3u); // backup.z01, backup.z02, backup.zip
    MakeTree({{"c.bin", NoiseBytes(150000, 3)}});
    fs::create_directories(Dest() + "/backup.z03/in the way");
    EXPECT_EQ(Engine(Quote(JobFile())), 4) << lastOutput;
    EXPECT_EQ(ArchiveFiles(Dest()), old);
    EXPECT_TRUE(PeerTestPasses(OneArchive()));
    for (const auto& e : fs::directory_iterator(Dest()))
        EXPECT_EQ(e.path().filename().string().find("~tx"), std::string::npos) << e.path();
    fs::remove_all(Dest() + "/backup.z03");
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_TRUE(PeerTestPasses(OneArchive()));
    EXPECT_EQ(Tree(ExtractWithUnzip(1)), AsArchived(Tree(Profile())));
}

class ArchiveLinks : public ArchiveTest, public ::testing::WithParamInterface<int> {};

// Links to a victim at the names an older engine used for its temporary archive and at
// the final names: the victim stays as it was and the links are replaced by the archive.
TEST_P(ArchiveLinks, LinksAtArchiveNamesAreNeverWrittenThrough) {
    int archive = GetParam();
    MakeTree({{"a.bin", NoiseBytes(150000, 1)}, {"b.txt", MailText(9000, 2)}});
    WriteBackupJob(archive == 1 ? SplitJob()
                                : std::map<std::string, std::string>{{"ZipArchive", "2"},
                                                                     {"ZipSplitSize", "0"}});
    std::string folder = archive == 1 ? Dest() : StoredProfile(Dest());
    std::string victim = home.Below("victim");
    WriteBytes(victim, "precious");
    fs::create_directories(folder);
    for (const char* name : {"backup~txtmp.zip", "backup~txtmp.z01", "backup~txtmp.z02",
                             "backup.zip", "backup.z01", "backup.z02", "backup.z03"})
        fs::create_symlink(victim, folder + "/" + name);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(ReadBytes(victim), "precious");
    for (const char* name : {"backup.zip", "backup.z01", "backup.z02"}) {
        if (archive == 1 || std::string(name) == "backup.zip") {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "/" + name))) << name;
        }
    }
    EXPECT_TRUE(PeerTestPasses(folder + "/backup.zip"));
    EXPECT_EQ(Tree(ExtractWithUnzip(archive)), AsArchived(Tree(Profile())));
}

INSTANTIATE_TEST_SUITE_P(OneOrPerFolder, ArchiveLinks, ::testing::Values(1, 2),
                         [](const auto& info) {
                             return info.param == 1 ? std::string("OneSplit") : "PerFolder";
                         });

struct LeftoverCase {
    const char* Name;
    // Moves the archive files aside as the swap does (the archive file first) and puts
    // a segment of the new set under its final name.
    bool CutWhileSwapping;
};

class ArchiveLeftovers : public ArchiveTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(ArchiveLeftovers, NextRunRepairsThemAndKeepsTheOldEntries) {
    MakeTree({{"a.bin", NoiseBytes(150000, 1)}, {"gone.txt", MailText(9000, 2)}});
    WriteBackupJob(SplitJob());
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string gone = ReadBytes(Profile() + "/gone.txt");
    fs::remove(Profile() + "/gone.txt");
    fs::create_directories(Dest() + "/.backup.zip~txnew.Ab12Cd");
    WriteBytes(Dest() + "/.backup.zip~txnew.Ab12Cd/backup.z01", "half a segment");
    if (GetParam().CutWhileSwapping) {
        std::string aside = Dest() + "/.backup.zip~txold.Ef34Gh";
        fs::create_directories(aside);
        for (const char* name : {"backup.zip", "backup.z01", "backup.z02"})
            fs::rename(Dest() + "/" + name, aside + "/" + name);
        WriteBytes(Dest() + "/backup.z01", "a segment of the new set");
    }
    // The file that is gone lives on only in the old archive (the job does not sync).
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_TRUE(PeerTestPasses(OneArchive()));
    auto extracted = Tree(ExtractWithUnzip(1));
    EXPECT_EQ(extracted["gone.txt"].Data, gone);
    EXPECT_EQ(extracted["a.bin"].Data, ReadBytes(Profile() + "/a.bin"));
    for (const auto& e : fs::directory_iterator(Dest()))
        EXPECT_EQ(e.path().filename().string().find("~tx"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Cut, ArchiveLeftovers,
                         ::testing::Values(LeftoverCase{"WhileWriting", false},
                                           LeftoverCase{"WhileSwapping", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Killed inside a large file: nothing under the archive's names changed, and the next
// run completes the backup.
TEST_F(ArchiveTest, KillInsideALargeFileLeavesTheArchiveAsItWas) {
    MakeTree({{"a.bin", NoiseBytes(150000, 1)}, {"b.txt", MailText(9000, 2)}});
    WriteBackupJob(SplitJob());
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto old = ArchiveFiles(Dest());
    WriteFile(Profile() + "/big", "");
    ASSERT_EQ(::truncate((Profile() + "/big").c_str(), 64ll << 30), 0);
    std::string out;
    ASSERT_EQ(Shell(Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + Quote(JobFile()) +
                        " >/dev/null 2>&1 & pid=$!; sleep 2; kill -KILL $pid; wait $pid; echo $?",
                    &out),
              0);
    EXPECT_EQ(out, "137\n");
    EXPECT_EQ(ArchiveFiles(Dest()), old);
    fs::remove(Profile() + "/big");
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(Tree(ExtractWithUnzip(1)), AsArchived(Tree(Profile())));
    for (const auto& e : fs::directory_iterator(Dest()))
        EXPECT_EQ(e.path().filename().string().find("~tx"), std::string::npos) << e.path();
}

struct ModeCase {
    const char* Name;
    int Archive;
    mode_t FileMode;
    mode_t ArchiveMode;
};

class ArchiveModes : public ArchiveTest, public ::testing::WithParamInterface<ModeCase> {};

// An archive is readable by others only when every file inside is.
TEST_P(ArchiveModes, ArchiveIsNoMoreOpenThanItsFiles) {
    const ModeCase& c = GetParam();
    ::umask(022);
    MakeTree({{"open.txt", "for everyone", 0644}, {"Mail/Inbox", MailText(9000, 1), c.FileMode}});
    WriteArchiveJob(c.Archive);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    if (c.Archive == 1) {
        EXPECT_EQ(modeOf(OneArchive()), c.ArchiveMode);
    } else {
        EXPECT_EQ(modeOf(StoredProfile(Dest()) + "/Mail/backup.zip"), c.ArchiveMode);
        EXPECT_EQ(modeOf(StoredProfile(Dest()) + "/backup.zip"), mode_t{0644});
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ArchiveModes,
                         ::testing::Values(ModeCase{"OnePrivate", 1, 0600, 0600},
                                           ModeCase{"OneOpen", 1, 0644, 0644},
                                           ModeCase{"FolderPrivate", 2, 0600, 0600},
                                           ModeCase{"FolderGroupOnly", 2, 0640, 0600}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The folders that hold the folder archives are no more open than their source folders.
TEST_F(ArchiveTest, FolderArchivesLieInFoldersOfTheSourceMode) {
    ::umask(022);
    MakeTree({{"open.txt", "for everyone"}, {"Mail/Inbox", MailText(9000, 1), 0600}});
    ::chmod((Profile() + "/Mail").c_str(), 0700);
    WriteArchiveJob(2);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    struct stat st {};
    ASSERT_EQ(::stat((StoredProfile(Dest()) + "/Mail").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t{0700});
}

} // namespace
} // namespace tx::test
