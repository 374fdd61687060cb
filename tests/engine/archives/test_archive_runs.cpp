// Runs of the archive forms that must keep what an earlier run stored: runs that copy
// only changes, files that cannot be read or change while they are read, sync, names
// that only a Linux file system allows, and a stop in the middle of a large file.

#include "formats/PasswordText.h"
#include "tests/engine/archives/ArchiveFixture.h"

#include <csignal>

namespace tx::test {
namespace {

// Three folders, so that a run that changes one file leaves two folder archives alone.
const std::vector<TreeFile> kTree = {
    {"prefs.js", MailText(5000, 1), 0600}, {"Mail/Inbox", MailText(300000, 2)},
    {"Mail/Inbox.msf", MailText(7000, 3)}, {"Mail/Sent/Sent", MailText(20000, 4)},
    {"photo.jpg", NoiseBytes(70000, 5)},
};

struct ChangesCase {
    const char* Name;
    const char* Mode;
    int Archive;
};

class ArchiveChangesOnly : public ArchiveTest, public ::testing::WithParamInterface<ChangesCase> {};

// An incremental or differential run into the job's own destination replaces the archive:
// the new one must still hold every file, the unchanged ones carried over.
TEST_P(ArchiveChangesOnly, ArchiveStillHoldsEveryFile) {
    const ChangesCase& c = GetParam();
    MakeTree(kTree);
    WriteArchiveJob(c.Archive);
    NextSecond();
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:full"), 0) << lastOutput;
    NextSecond();
    WriteFile(Profile() + "/Mail/Inbox.msf", MailText(7100, 9));
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:" + c.Mode), 0) << lastOutput;
    EXPECT_EQ(Tree(ExtractWithUnzip(c.Archive)), AsArchived(Tree(Profile())));
    if (c.Archive == 1) {
        EXPECT_TRUE(PeerTestPasses(OneArchive()));
    }
    // A later run that finds nothing changed keeps every entry and says so.
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_NE(LogText().find("0 files copied, 5 unchanged"), std::string::npos) << LogText();
}

INSTANTIATE_TEST_SUITE_P(Modes, ArchiveChangesOnly,
                         ::testing::Values(ChangesCase{"OneIncremental", "incremental", 1},
                                           ChangesCase{"OneDifferential", "differential", 1},
                                           ChangesCase{"FoldersIncremental", "incremental", 2},
                                           ChangesCase{"FoldersDifferential", "diff", 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Into a backup folder of its own, a run of changes writes an archive of the changes.
TEST_F(ArchiveTest, RunOfChangesIntoItsOwnFolderHoldsTheChangesOnly) {
    MakeTree(kTree);
    WriteArchiveJob(1);
    NextSecond();
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:full /backupdir:Bu01F"), 0) << lastOutput;
    NextSecond();
    WriteFile(Profile() + "/Mail/Inbox.msf", MailText(7100, 9));
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:incremental /backupdir:Bu02I"), 0) << lastOutput;
    std::string listing;
    ASSERT_EQ(Shell("unzip -Z1 " + Quote(Dest() + "/Bu02I/backup.zip"), &listing), 0);
    EXPECT_EQ(listing, "Drv" + Profile() + "/Mail/Inbox.msf\n");
}

class ArchiveNewPassword : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

// Entries taken over must open with the password the archive is written with: after a
// change of password the unchanged files are compressed anew.
TEST_P(ArchiveNewPassword, EveryEntryOpensWithTheNewPassword) {
    auto keys = [&](const char* password) {
        return std::map<std::string, std::string>{
            {"Encrypt", "3"},
            {"FixPassword", "1"},
            {"Password", EncryptPasswordText(BuildTextKey(), password)},
            {"ZipEncryptNames", GetParam() ? "1" : "0"}};
    };
    MakeTree(kTree);
    WriteArchiveJob(1, keys("first pass"));
    NextSecond();
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:full"), 0) << lastOutput;
    NextSecond();
    WriteFile(Profile() + "/Mail/Inbox.msf", MailText(7100, 9));
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:incremental"), 0) << lastOutput;
    WriteArchiveJob(1, keys("second pass"));
    WriteFile(Profile() + "/prefs.js", MailText(5100, 9), 0600);
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:incremental"), 0) << lastOutput;
    EXPECT_TRUE(PeerTestPasses(OneArchive(), "second pass"));
    if (!GetParam()) {
        EXPECT_EQ(Tree(ExtractWithUnzip(1, "second pass")), AsArchived(Tree(Profile())));
    }
    // Hidden names only the suite's reader can show.
    WriteRestoreJob(OneArchive(), home.Below("restored"), 0,
                    EncryptPasswordText(BuildTextKey(), "second pass"), 1);
    ASSERT_EQ(Engine(Quote(JobFile("mv-test.rsj"))), 0) << lastOutput;
    EXPECT_EQ(Tree(home.Below("restored") + "/Drv" + Profile()), AsArchived(Tree(Profile())));
}

INSTANTIATE_TEST_SUITE_P(Names, ArchiveNewPassword, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Hidden") : "Plain";
});

class ArchiveForms : public ArchiveTest, public ::testing::WithParamInterface<int> {};

// A changed file that cannot be read is an error, and the archive keeps its last copy.
TEST_P(ArchiveForms, UnreadableFileKeepsItsPreviousEntry) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the engine as another user";
    int archive = GetParam();
    MakeTree(kTree);
    WriteArchiveJob(archive);
    std::string asUser = AsNobody();
    ASSERT_EQ(Engine(Quote(JobFile()), asUser), 0) << lastOutput;
    std::string before = ReadBytes(Profile() + "/Mail/Inbox");
    WriteFile(Profile() + "/Mail/Inbox", MailText(300100, 8), 0);
    EXPECT_EQ(Engine(Quote(JobFile()), asUser), 4) << lastOutput;
    EXPECT_NE(LogText().find("  *** " + Profile() + "/Mail/Inbox"), std::string::npos) << LogText();
    auto expected = AsArchived(Tree(Profile()));
    expected["Mail/Inbox"].Data = before;
    auto extracted = Tree(ExtractWithUnzip(archive));
    EXPECT_EQ(extracted["Mail/Inbox"].Data, before);
    EXPECT_EQ(extracted.size(), expected.size());
}

// Sync removes what is gone from the sources and never what the run just wrote.
TEST_P(ArchiveForms, SyncKeepsTheArchivesAndDropsWhatIsGone) {
    int archive = GetParam();
    MakeTree(kTree);
    WriteArchiveJob(archive, {{"SyncMode", "1"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    if (archive == 2) {
        EXPECT_EQ(FolderArchives(), (std::vector<std::string>{"Mail/Sent/backup.zip",
                                                              "Mail/backup.zip", "backup.zip"}));
    }
    EXPECT_EQ(Tree(ExtractWithUnzip(archive)), AsArchived(Tree(Profile())));
    fs::remove_all(Profile() + "/Mail/Sent");
    fs::remove(Profile() + "/Mail/Inbox.msf");
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    if (archive == 2) {
        EXPECT_EQ(FolderArchives(), (std::vector<std::string>{"Mail/backup.zip", "backup.zip"}));
    }
    EXPECT_EQ(Tree(ExtractWithUnzip(archive)), AsArchived(Tree(Profile())));
}

// The sizes a file has when the run lists it and when it is read differ: a file in
// /sys reads shorter than it says, one in /proc longer.
TEST_P(ArchiveForms, FileThatChangesWhileReadIsReported) {
    int archive = GetParam();
    MakeTree(kTree);
    fs::create_symlink("/sys/devices/system/cpu/online", Profile() + "/shrinks");
    fs::create_symlink("/proc/version", Profile() + "/grows");
    WriteArchiveJob(archive);
    EXPECT_EQ(Engine(Quote(JobFile())), 4) << lastOutput;
    for (const char* name : {"/shrinks", "/grows"})
        EXPECT_NE(LogText().find("  *** " + Profile() + name), std::string::npos) << name;
    auto extracted = Tree(ExtractWithUnzip(archive));
    EXPECT_EQ(extracted.count("shrinks") + extracted.count("grows"), 0u);
    EXPECT_EQ(extracted["Mail/Inbox"].Data, ReadBytes(Profile() + "/Mail/Inbox"));
}

// A stop inside a file far too large to finish ends the run at once: the old archive
// stays as it was and nothing temporary is left.
TEST_P(ArchiveForms, StopInsideALargeFileKeepsTheOldArchive) {
    int archive = GetParam();
    MakeTree(kTree);
    WriteArchiveJob(archive);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto before = Tree(Dest());
    WriteFile(Profile() + "/Mail/Inbox", MailText(300100, 8));
    ASSERT_EQ(::truncate((Profile() + "/Mail/Inbox").c_str(), 64ll << 30), 0);
    std::string out;
    // Without a stop within the file the timeout ends the run (exit 124).
    std::string command = "timeout -s KILL 60 " + Quote(std::string(TX_BIN_DIR) + "/tresorix") +
                          " " + Quote(JobFile()) + " >/dev/null 2>&1 & pid=$!; sleep 2; " +
                          "kill -TERM $pid; wait $pid; echo $?";
    ASSERT_EQ(Shell(command, &out), 0);
    EXPECT_EQ(out, "5\n") << LogText();
    EXPECT_EQ(Tree(Dest()), before);
}

INSTANTIATE_TEST_SUITE_P(OneOrPerFolder, ArchiveForms, ::testing::Values(1, 2),
                         [](const auto& info) {
                             return info.param == 1 ? std::string("One") : "PerFolder";
                         });

// Linux allows a backslash and bytes that are no UTF-8 in a name: both come back as they
// were, and "x\y.txt" stays apart from "x/y.txt".
TEST_F(ArchiveTest, NamesComeBackAsTheyWere) {
    MakeTree({{"x\\y.txt", "backslash"},
              {"x/y.txt", "folder x"},
              {"caf\xE9.txt", "Latin-1 name"},
              {"M\xC3\xBCller.txt", "UTF-8 name"}});
    WriteArchiveJob(1);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto expected = AsArchived(Tree(Profile()));
    EXPECT_EQ(Tree(ExtractWithUnzip(1)), expected);
    WriteRestoreJob(OneArchive(), home.Below("restored"), 0, {}, 1);
    ASSERT_EQ(Engine(Quote(JobFile("mv-test.rsj"))), 0) << lastOutput;
    EXPECT_EQ(Tree(home.Below("restored") + "/Drv" + Profile()), expected);
}

// An archive made on Windows may hold "x\y.txt" and "x/y.txt", which name one file
// there: the second is an error, never a silent overwrite.
TEST_F(ArchiveTest, TwoEntriesForOneNameAreAnError) {
    std::string prefix = "Drv" + Profile() + "/x";
    fs::create_directories(Dest());
    std::string script = "import zipfile\n"
                         "z = zipfile.ZipFile('" +
                         OneArchive() +
                         "', 'w')\n"
                         "for name, data in (('" +
                         prefix + "\\\\y.txt', 'first'), ('" + prefix +
                         "/y.txt', 'second')):\n"
                         "    i = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))\n"
                         "    i.create_system = 0\n"
                         "    z.writestr(i, data)\n"
                         "z.close()\n";
    WriteBytes(home.Below("make.py"), script);
    ASSERT_EQ(Shell("/usr/bin/python3 " + Quote(home.Below("make.py"))), 0);
    fs::create_directories(home.Below("jobs"));
    WriteRestoreJob(OneArchive(), home.Below("restored"), 0, {}, 1);
    EXPECT_EQ(Engine(Quote(JobFile("mv-test.rsj"))), 4) << lastOutput;
    EXPECT_NE(LogText().find(prefix + "/y.txt\""), std::string::npos) << LogText();
}

} // namespace
} // namespace tx::test
