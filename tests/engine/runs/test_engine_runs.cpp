// The engine program end to end: a profile-shaped tree backed up in every storage form,
// checked by the peer tools, and restored by a restore job to the same bytes, times and
// permissions; the run modes; the exit codes and the log.

#include "formats/PasswordText.h"
#include "tests/engine/EngineFixture.h"

#include <thread>

namespace tx::test {
namespace {

// One storage form of a backup job: the keys handed to WriteBackupJob, the UnCompress value the
// matching restore job needs, the stored name expected for prefs.js, and a shell check by a peer
// tool. Archive 0 stores copies file by file, so the restore reads the stored profile folder.
struct FormCase {
    const char* Name;
    std::map<std::string, std::string> Keys;
    int UnCompress;
    const char* PrefsStored; // how prefs.js is stored (empty: inside an archive)
    const char* PeerCheck;   // shell test run in the stored profile folder
    int Archive = 0;         // 1 one archive "backup.zip", 2 one in every folder
};

class EngineForms : public EngineTest, public ::testing::WithParamInterface<FormCase> {};

// Each form goes the whole way: back up, check the stored names, let a peer tool test the output,
// restore, and compare the restored tree with the expected one.
TEST_P(EngineForms, BackupThenRestoreGivesTheSameTree) {
    const FormCase& c = GetParam();
    MakeProfile();
    WriteBackupJob(c.Keys);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string stored = StoredProfile(Dest());
    // An empty PrefsStored skips the name check, as in the archive forms where prefs.js exists
    // only inside backup.zip.
    if (*c.PrefsStored) {
        EXPECT_TRUE(fs::exists(stored + "/" + c.PrefsStored)) << c.PrefsStored;
    }
    // An excluded path must be absent both as a plain copy and as a zip copy.
    for (const auto& rel : Excluded())
        EXPECT_FALSE(fs::exists(stored + "/" + rel) || fs::exists(stored + "/" + rel + ".zip"));
    if (*c.PeerCheck) {
        // The check runs from Dest(), so find reaches every stored file. Only its exit status
        // counts, because its output is discarded.
        EXPECT_EQ(Shell("cd " + Quote(Dest()) + " && " + c.PeerCheck + " >/dev/null 2>&1"), 0)
            << c.PeerCheck;
    }

    // Archive 1 reads the single backup.zip at the top of Dest(). Archive 2 starts from the top
    // folder's backup.zip in the stored profile. Any other value reads the stored folder itself.
    std::string source = c.Archive == 1 ? Dest() + "/backup.zip"
                         : c.Archive == 2 ? stored + "/backup.zip"
                                          : stored;
    // Every form gets the same password text, including forms that are not encrypted.
    WriteRestoreJob(source, home.Below("restored"), c.UnCompress,
                    EncryptPasswordText(BuildTextKey(), "secret pass"), c.Archive);
    ASSERT_EQ(Engine(Quote(JobFile("mv-test.rsj"))), 0) << lastOutput;
    // The single archive holds entries under Drv plus the full profile path, so that is where the
    // restored files appear.
    std::string restored = home.Below("restored") + (c.Archive == 1 ? "/Drv" + Profile() : "");
    auto expected = ExpectedTree();
    // Clearing bit 0 rounds an odd second down: an mtime of 1001 is expected as 1000, while 1000
    // stays 1000.
    if (c.Archive != 0) {
        for (auto& [rel, entry] : expected)
            entry.MTime &= ~time_t{1}; // archive entries keep times in two-second steps
    }
    EXPECT_EQ(Tree(restored), expected);
}

// The same conversion the restore job uses, so the backup and restore sides hold matching password
// texts.
std::string Pwd() { return EncryptPasswordText(BuildTextKey(), "secret pass"); }

INSTANTIATE_TEST_SUITE_P(
    StorageForms, EngineForms,
    ::testing::Values(
        FormCase{"plain", {{"Compress", "0"}, {"CompressAsZip", "0"}}, 0, "prefs.js", ""},
        FormCase{"gzip",
                 {{"CompressAsZip", "0"}},
                 1,
                 "prefs.js.gz",
                 "find . -name '*.gz' -print0 | xargs -0 gzip -t"},
        FormCase{"zipcopies", {}, 3, "prefs.js.zip",
                 "find . -name '*.zip' -print0 | xargs -0 -n1 unzip -tq"},
        FormCase{"aeszipcopies",
                 {{"Encrypt", "3"}, {"FixPassword", "1"}, {"Password", Pwd()}},
                 3,
                 "prefs.js.zip",
                 "find . -name '*.zip' -print0 | xargs -0 -n1 7z t -p'secret pass'"},
        FormCase{"encrypted",
                 {{"Compress", "0"}, {"CompressAsZip", "0"}, {"Encrypt", "3"},
                  {"FixPassword", "1"}, {"Password", Pwd()}},
                 0, "prefs.js.enc", ""},
        FormCase{"onearchive",
                 {{"ZipArchive", "1"}, {"Encrypt", "3"}, {"FixPassword", "1"},
                  {"Password", Pwd()}},
                 0, "", "7z t -p'secret pass' backup.zip", 1},
        FormCase{"folderarchives", {{"ZipArchive", "2"}}, 0, "",
                 "find . -name backup.zip -print0 | xargs -0 -n1 unzip -tq", 2},
        FormCase{"encryptedgzip",
                 {{"CompressAsZip", "0"}, {"Encrypt", "2"}, {"FixPassword", "1"},
                  {"Password", Pwd()}},
                 1, "prefs.js.gze", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// The segment size is 65536 bytes and the names stay unencrypted. 7z must then read all segments
// with the password and give back every file's data.
TEST_F(EngineTest, SplitArchiveWithAesPassesThePeers) {
    MakeProfile();
    WriteBackupJob({{"ZipArchive", "1"}, {"ZipSplitSize", "65536"}, {"Encrypt", "3"},
                    {"FixPassword", "1"}, {"Password", Pwd()}, {"ZipEncryptNames", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    // The photo alone fills three segments; every segment has its final name.
    for (const char* segment : {"backup.z01", "backup.z02", "backup.z03", "backup.zip"})
        EXPECT_TRUE(fs::exists(Dest() + "/" + segment)) << segment;
    // Temporary "~txtmp" names written during the split must not remain once the run ends.
    for (const auto& e : fs::directory_iterator(Dest()))
        EXPECT_EQ(e.path().filename().string().find("~txtmp"), std::string::npos) << e.path();
    // 7z is given backup.zip, the final segment, and reads the .z01 to .z03 segments through it.
    // Only the data is compared, not times or modes.
    ASSERT_EQ(Shell("cd " + Quote(Dest()) + " && 7z x -p'secret pass' -oout backup.zip >/dev/null"),
              0);
    auto extracted = Tree(Dest() + "/out/Drv" + Profile());
    auto expected = ExpectedTree();
    ASSERT_EQ(extracted.size(), expected.size());
    for (const auto& [rel, entry] : expected)
        EXPECT_EQ(extracted[rel].Data, entry.Data) << rel;
}

// With ZipEncryptNames set, no file name may appear anywhere in the archive's raw bytes.
TEST_F(EngineTest, OneArchiveWithEncryptedNamesHidesThem) {
    MakeProfile();
    WriteBackupJob({{"ZipArchive", "1"}, {"Encrypt", "3"}, {"FixPassword", "1"},
                    {"Password", Pwd()}, {"ZipEncryptNames", "1"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string bytes = ReadBytes(Dest() + "/backup.zip");
    EXPECT_EQ(bytes.find("prefs.js"), std::string::npos);
}

// ZipName renames each folder's archive. The listing must hold exactly that folder's two files and
// nothing from the folders around it.
TEST_F(EngineTest, FolderArchivesHoldTheirFolderOnly) {
    MakeProfile();
    WriteBackupJob({{"ZipArchive", "2"}, {"ZipName", "files.zip"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string listing;
    ASSERT_EQ(Shell("unzip -Z1 " + Quote(StoredProfile(Dest()) + "/Mail/Local Folders/files.zip"),
                    &listing),
              0);
    EXPECT_EQ(listing, "Inbox\nInbox.msf\n");
}

TEST_F(EngineTest, DifferentialAndIncrementalCopyWhatChanged) {
    MakeProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    // Mode and backup folder come from the command line, so one job file serves all four runs.
    auto run = [&](const char* mode, const char* dir) {
        return Engine(Quote(JobFile()) + " /mode:" + mode + " /backupdir:" + dir);
    };
    auto stored = [&](const char* dir) {
        std::vector<std::string> names;
        for (const auto& [rel, e] : Tree(Dest() + "/" + dir))
            names.push_back(rel);
        return names;
    };
    // Change times count in whole seconds, and a change within the second a run starts
    // counts as later: the steps are a second apart.
    auto nextSecond = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
    // The first pause puts the files MakeProfile wrote into an earlier second than the full run's
    // start.
    nextSecond();
    ASSERT_EQ(run("full", "Bu01F"), 0) << lastOutput;
    EXPECT_EQ(stored("Bu01F").size(), ExpectedTree().size());
    nextSecond();
    WriteFile(Profile() + "/prefs.js", "changed once");
    nextSecond();
    ASSERT_EQ(run("diff", "Bu02D"), 0) << lastOutput;
    EXPECT_EQ(stored("Bu02D"), std::vector<std::string>{"Drv" + Profile() + "/prefs.js"});
    nextSecond();
    WriteFile(Profile() + "/run.sh", "changed too", 0755);
    ASSERT_EQ(run("incr", "Bu03I"), 0) << lastOutput;
    EXPECT_EQ(stored("Bu03I"), std::vector<std::string>{"Drv" + Profile() + "/run.sh"});
    // Differential counts from the last full run, so it holds prefs.js and run.sh. The incremental
    // Bu03I counted from the run just before it and held run.sh alone.
    ASSERT_EQ(run("differential", "Bu04D"), 0) << lastOutput;
    EXPECT_EQ(stored("Bu04D"), (std::vector<std::string>{"Drv" + Profile() + "/prefs.js",
                                                        "Drv" + Profile() + "/run.sh"}));
}

// With SyncMode on, an unchanged second run copies nothing. Once run.sh is deleted, its stored
// copy run.sh.zip goes too, while prefs.js.zip stays.
TEST_F(EngineTest, NormalRunsCopyOnlyChangesAndSyncRemovesWhatIsGone) {
    MakeProfile();
    WriteBackupJob({{"SyncMode", "1"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0);
    ASSERT_EQ(Engine(Quote(JobFile())), 0);
    EXPECT_NE(lastOutput.find("0 files copied"), std::string::npos) << lastOutput;
    fs::remove(Profile() + "/run.sh");
    ASSERT_EQ(Engine(Quote(JobFile())), 0);
    EXPECT_FALSE(fs::exists(StoredProfile(Dest()) + "/run.sh.zip"));
    EXPECT_TRUE(fs::exists(StoredProfile(Dest()) + "/prefs.js.zip"));
}

// Exit codes traced here: 1 for a missing job file, 6 for DestMode 9, 2 for a destination that
// cannot be reached, 0 for a good run, and 3 once the source folder is gone.
TEST_F(EngineTest, ExitCodesAndLog) {
    EXPECT_EQ(Engine(Quote(home.Below("nothing.buj"))), 1);
    MakeProfile();
    WriteBackupJob({{"DestMode", "9"}});
    EXPECT_EQ(Engine(Quote(JobFile())), 6);
    WriteBackupJob({{"Destination", "/proc/no/such/place"}});
    EXPECT_EQ(Engine(Quote(JobFile())), 2);
    WriteBackupJob();
    // A profile without calendar data: its source lies inside the profile.
    fs::rename(Profile() + "/calendar-data", Profile() + "/calendar-moved");
    EXPECT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    // Moving the profile away makes its source folder missing; the log must name the missing
    // folder on an error line.
    fs::rename(Profile(), Profile() + "-moved");
    EXPECT_EQ(Engine(Quote(JobFile())), 3);
    std::string log = LogText();
    // rfind at position 0 checks that the log begins with the UTF-8 byte order mark.
    EXPECT_EQ(log.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(log.find("\nTresorix - "), std::string::npos);
    EXPECT_NE(log.find("  *** Source directory not found: " + Profile() + "\n"),
              std::string::npos);
}

TEST_F(EngineTest, UnreadableFileIsAnErrorLineAndTheRestIsCopied) {
    MakeProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    ::chmod(Profile().c_str(), 0755);
    ::chmod(home.Path().c_str(), 0777);
    ::chmod((Profile() + "/prefs.js").c_str(), 0);
    // Root ignores a mode of 0, so as root the engine runs as uid 65534. The home tree is first
    // opened to all, and prefs.js is then made unreadable again.
    std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
                                          : "";
    if (!asUser.empty())
        Shell("chmod -R a+rwX " + Quote(home.Path().string()) + " && chmod 0 " +
              Quote(Profile() + "/prefs.js"));
    // One unreadable file gives exit 4 and an error line naming it, yet run.sh is still copied.
    EXPECT_EQ(Engine(Quote(JobFile()), asUser), 4) << lastOutput;
    EXPECT_NE(LogText().find("  *** " + Profile() + "/prefs.js"), std::string::npos);
    EXPECT_TRUE(fs::exists(StoredProfile(Dest()) + "/run.sh"));
    EXPECT_FALSE(fs::exists(StoredProfile(Dest()) + "/prefs.js"));
}

TEST_F(EngineTest, EndActionGoesThroughTheCommandRunner) {
    MakeProfile();
    WriteBackupJob();
    std::string log = home.Below("power.log");
    // With TX_POWER_COMMAND_LOG set, /end:restart must leave exactly "systemctl reboot" as that
    // file's content.
    ASSERT_EQ(Engine(Quote(JobFile()) + " /end:restart", "TX_POWER_COMMAND_LOG=" + Quote(log) + " "),
              0);
    EXPECT_EQ(ReadBytes(log), "systemctl reboot\n");
}

} // namespace
} // namespace tx::test
