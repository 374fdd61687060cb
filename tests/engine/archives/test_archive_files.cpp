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

// Links to a victim at the names an older engine used for its temporary archive and at
// the final names: the victim stays as it was and the links are replaced by the archive.
TEST_F(ArchiveTest, LinksAtArchiveNamesAreNeverWrittenThrough) {
    MakeTree({{"a.bin", NoiseBytes(150000, 1)}, {"b.txt", MailText(9000, 2)}});
    WriteBackupJob(SplitJob());
    std::string victim = home.Below("victim");
    WriteBytes(victim, "precious");
    fs::create_directories(Dest());
    for (const char* name : {"backup~txtmp.zip", "backup~txtmp.z01", "backup~txtmp.z02",
                             "backup.zip", "backup.z01", "backup.z02", "backup.z03"})
        fs::create_symlink(victim, Dest() + "/" + name);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(ReadBytes(victim), "precious");
    for (const char* name : {"backup.zip", "backup.z01", "backup.z02"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dest() + "/" + name))) << name;
    EXPECT_TRUE(PeerTestPasses(OneArchive()));
    EXPECT_EQ(Tree(ExtractWithUnzip(1)), AsArchived(Tree(Profile())));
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

} // namespace
} // namespace tx::test
