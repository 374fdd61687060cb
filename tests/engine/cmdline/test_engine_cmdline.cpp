// The engine's command line as a user meets it: help, version, refused options and files,
// verification and cleanup runs, two engines on one job, jobs side by side, and the end
// action left out after errors.

#include "formats/PasswordText.h"
#include "tests/engine/EngineFixture.h"

#include <csignal>
#include <set>
#include <thread>

namespace tx::test {
namespace {

// The encrypted password text that the encrypted verification cases put into the job's Password
// key, next to FixPassword=1.
std::string Pwd() {
    return EncryptPasswordText(BuildTextKey(), "secret pass");
}

// Every file below root with its bytes: what a run that must not write leaves alone.
std::map<std::string, std::string> Bytes(const std::string& root) {
    // Keys are paths relative to root, so two snapshots of one tree compare equal exactly when no
    // regular file was added, removed or changed; folders themselves are not recorded.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            out[fs::relative(e.path(), root).string()] = {std::istreambuf_iterator<char>(in), {}};
        }
    return out;
}

// where is a fraction of the file's size: for a 1000-byte file, 0.5 gives offset 500. XOR with
// 0x5a always changes the byte, so the copy can no longer match its source or its checksum.
void FlipByte(const std::string& path, double where) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    auto at = static_cast<std::streamoff>(static_cast<double>(f.tellg()) * where);
    f.seekg(at);
    char c = 0;
    f.get(c);
    // The put position is set again after the read, so the flipped byte lands at the offset it was
    // read from.
    f.seekp(at);
    f.put(static_cast<char>(c ^ 0x5a));
}

struct LineCase {
    const char* Name;
    // Exit is the expected exit code, and Says is a text the engine's output must contain.
    const char* Args; // JOB and NOTJOB stand for the job and for a file that is no job
    int Exit;
    const char* Says;
};

class CommandLine : public EngineTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLine, AnswersWithExitCodeAndMessage) {
    const LineCase& c = GetParam();
    MakeProfile();
    WriteBackupJob();
    // The file has a job's extension, but its text and control bytes make it no task file.
    WriteFile(home.Below("jobs/notes.buj"), "just some notes\n\x01\x02 not a job\n");
    std::string args = c.Args;
    // NOTJOB is replaced before JOB because JOB is part of NOTJOB; the other order would turn
    // "NOTJOB" into "NOT" followed by the job's path. Only the first occurrence of each word is
    // replaced.
    for (auto [word, path] :
         {std::pair<std::string, std::string>{"NOTJOB", home.Below("jobs/notes.buj")},
          {"JOB", JobFile()}})
        if (auto at = args.find(word); at != std::string::npos)
            args.replace(at, word.size(), Quote(path));
    EXPECT_EQ(Engine(args), c.Exit) << lastOutput;
    EXPECT_NE(lastOutput.find(c.Says), std::string::npos) << lastOutput;
    // This holds for every case, help and version included: none of these lines may create the
    // destination.
    EXPECT_FALSE(fs::exists(Dest())) << "no run touches the destination";
}

// The cases pin the exit codes: 0 for help and version, 2 for a destination that is not there, 6
// for refused options and files, and 1 for a missing task. Abbreviated options such as /he, /verif
// and -cl are accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    ::testing::Values(LineCase{"help", "--help", 0, "Usage: tresorix"},
                      LineCase{"shorthelp", "-h", 0, "Usage: tresorix"},
                      LineCase{"slashquestion", "/?", 0, "Usage: tresorix"},
                      LineCase{"helpabbreviated", "JOB /he", 0, "Usage: tresorix"},
                      // Without a backup there is nothing to verify or clean: neither
                      // run makes the destination that a backup would make.
                      LineCase{"verifyabbreviated", "JOB /verif", 2, "Destination path not found"},
                      LineCase{"cleanabbreviated", "JOB -cl", 2, "Destination path not found"},
                      LineCase{"version", "--version", 0, "tresorix "},
                      LineCase{"unknown", "JOB /frobnicate", 6, "Unknown option: /frobnicate"},
                      LineCase{"unknownvalue", "JOB -colour:red", 6, "Unknown option: -colour:red"},
                      LineCase{"notajob", "NOTJOB", 6, "is no backup task file"},
                      LineCase{"restoreofabackupjob", "JOB /restore", 6, "is no restore task file"},
                      LineCase{"nojob", "/force", 1, "No task file given"},
                      LineCase{"missingjob", "nosuchjob.buj", 1, "Task not found"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Keys override the job's settings. In Damaged, "/PROFILE" is replaced by the profile's path, so
// it names the stored copy below the destination.
struct VerifyCase {
    const char* Name;
    std::map<std::string, std::string> Keys;
    const char* Damaged; // below the destination
    const char* Named;   // what the error line names
};

class Verify : public EngineTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Verify, PassesIntactCopiesAndNamesADamagedOne) {
    const VerifyCase& c = GetParam();
    MakeProfile();
    WriteBackupJob(c.Keys);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    // The same job under the .vfj extension runs as a verification without any option; it must
    // pass with 0 errors before anything is damaged.
    fs::copy_file(JobFile(), JobFile("mv-test.vfj"));
    auto before = Bytes(Dest());
    EXPECT_EQ(Engine(Quote(JobFile("mv-test.vfj"))), 0) << lastOutput;
    EXPECT_NE(lastOutput.find(" 0 errors"), std::string::npos) << lastOutput;

    std::string rel = c.Damaged;
    // "/PROFILE" is 8 characters, the length passed to replace.
    if (auto at = rel.find("/PROFILE"); at != std::string::npos)
        rel.replace(at, 8, Profile());
    FlipByte(Dest() + "/" + rel, 0.5);
    // The snapshot takes in the damaged bytes, so the comparison below only checks that /verify
    // changed nothing.
    before[rel] = Bytes(Dest())[rel];
    // A damaged copy makes the verification end with exit code 4 and name the copy, or the archive
    // and its entry.
    EXPECT_EQ(Engine(Quote(JobFile()) + " /verify"), 4) << lastOutput;
    EXPECT_NE(lastOutput.find(c.Named), std::string::npos) << lastOutput;
    EXPECT_TRUE(Bytes(Dest()) == before) << "verification writes nothing into the backup";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Verify,
    ::testing::Values(
        VerifyCase{"gzip",
                   {{"CompressAsZip", "0"}},
                   "Drv/PROFILE/Mail/Local Folders/Inbox.gz",
                   "Inbox.gz"},
        VerifyCase{"zipcopy", {}, "Drv/PROFILE/Mail/Local Folders/Inbox.zip", "Inbox.zip"},
        VerifyCase{"plain",
                   {{"Compress", "0"}, {"CompressAsZip", "0"}},
                   "Drv/PROFILE/Mail/Local Folders/Inbox",
                   "Inbox: differs from the source file"},
        VerifyCase{"encrypted",
                   {{"Compress", "0"},
                    {"CompressAsZip", "0"},
                    {"Encrypt", "3"},
                    {"FixPassword", "1"},
                    {"Password", Pwd()}},
                   "Drv/PROFILE/Mail/Local Folders/Inbox.enc",
                   "Inbox.enc"},
        VerifyCase{
            "encryptedgzip",
            {{"CompressAsZip", "0"}, {"Encrypt", "2"}, {"FixPassword", "1"}, {"Password", Pwd()}},
            "Drv/PROFILE/Mail/Local Folders/Inbox.gze",
            "Inbox.gze"},
        VerifyCase{"folderarchives",
                   {{"ZipArchive", "2"}},
                   "Drv/PROFILE/Mail/Local Folders/backup.zip",
                   "backup.zip: Inbox"},
        VerifyCase{
            "aesonearchive",
            {{"ZipArchive", "1"}, {"Encrypt", "3"}, {"FixPassword", "1"}, {"Password", Pwd()}},
            "backup.zip",
            "backup.zip: Drv/"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Here the copy is intact but the source has changed since the backup; with CompressAsZip=0 the
// copy is a .gz file, and the mismatch alone gives exit code 4.
TEST_F(EngineTest, VerifyFindsASourceThatDiffersFromItsCopy) {
    MakeProfile();
    WriteBackupJob({{"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    WriteFile(Profile() + "/prefs.js", "user_pref(\"mail.y\", 2);\n", 0600);
    EXPECT_EQ(Engine(Quote(JobFile()) + " /verify"), 4) << lastOutput;
    EXPECT_NE(lastOutput.find("prefs.js.gz: differs from the source file"), std::string::npos)
        << lastOutput;
}

struct CleanCase {
    const char* Name;
    std::map<std::string, std::string> Keys;
    // Listing and PeerCheck are shell commands, so one test covers both loose gzip copies and a
    // single archive.
    const char* Listing;   // lists the stored files, one a line, run in the destination
    const char* PeerCheck; // tests what is left, run in the destination
};

class Clean : public EngineTest, public ::testing::WithParamInterface<CleanCase> {
protected:
    // The listing's output is split at newlines into a set, so order and duplicates do not matter;
    // a last line without a newline is dropped. EXPECT is used because ASSERT cannot return from a
    // function that returns a value.
    std::set<std::string> Stored(const CleanCase& c) {
        std::string out;
        EXPECT_EQ(Shell("cd " + Quote(Dest()) + " && " + c.Listing, &out), 0) << c.Listing;
        std::set<std::string> lines;
        for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
            lines.insert(out.substr(at, end - at));
        return lines;
    }
};

TEST_P(Clean, RemovesTheCopiesOfDeletedSourcesAndNothingElse) {
    const CleanCase& c = GetParam();
    MakeProfile();
    WriteBackupJob(c.Keys);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto before = Stored(c);
    // The .cuj extension makes the same job run as a cleanup.
    fs::copy_file(JobFile(), JobFile("mv-test.cuj"));

    // A missing source folder (an unplugged disk) removes nothing.
    fs::rename(Profile(), Profile() + ".away");
    EXPECT_EQ(Engine(Quote(JobFile("mv-test.cuj"))), 3) << lastOutput;
    fs::rename(Profile() + ".away", Profile());
    EXPECT_EQ(Stored(c), before);

    fs::remove(Profile() + "/photo.jpg");
    fs::remove(Profile() + "/extensions/ext7.json");
    // A file the filters leave out now keeps its copy while it exists.
    WriteBackupJob(c.Keys, "mv-test.cuj");
    // /startapp:scheduler only names the starter, which the log must show as "Started by:
    // scheduler".
    ASSERT_EQ(Engine(Quote(JobFile("mv-test.cuj")) + " /startapp:scheduler"), 0) << lastOutput;
    EXPECT_NE(LogText("mv-test").find("Started by: scheduler"), std::string::npos);
    std::set<std::string> removed;
    for (const auto& line : before)
        if (!Stored(c).count(line))
            removed.insert(line);
    // Exactly the entries of the two deleted files must be gone: no fewer, and nothing else.
    ASSERT_EQ(removed.size(), 2u) << lastOutput;
    for (const auto& line : removed)
        EXPECT_TRUE(line.find("photo.jpg") != std::string::npos ||
                    line.find("ext7.json") != std::string::npos)
            << line;
    // The timestamp file stays, and PeerCheck, with its output discarded, must find the remaining
    // gzip files or the archive intact after entries were taken out.
    EXPECT_TRUE(fs::exists(Dest() + "/$TimeStamp.txu"));
    EXPECT_EQ(Shell("cd " + Quote(Dest()) + " && " + c.PeerCheck + " >/dev/null 2>&1"), 0)
        << c.PeerCheck;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Clean,
    ::testing::Values(CleanCase{"gzipcopies",
                                {{"CompressAsZip", "0"}},
                                "find . -type f | sort",
                                "find . -name '*.gz' -print0 | xargs -0 gzip -t"},
                      CleanCase{"onearchive",
                                {{"ZipArchive", "1"}},
                                "unzip -Z1 backup.zip | grep -v '/$'",
                                "7z t backup.zip"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A source below another one (a profile's calendar data) that is gone is no missing disk:
// its copies go like those of any folder of the source above it.
TEST_F(EngineTest, CleanupRemovesTheCopiesOfAGoneSourceBelowAnother) {
    MakeProfile();
    WriteBackupJob({{"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string stored = StoredProfile(Dest()) + "/calendar-data/local.sqlite.gz";
    ASSERT_TRUE(fs::exists(stored));
    fs::remove_all(Profile() + "/calendar-data");
    // /clean on the backup job exits with 0; only the calendar copy goes, and prefs.js.gz stays.
    EXPECT_EQ(Engine(Quote(JobFile()) + " /clean"), 0) << lastOutput;
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_TRUE(fs::exists(StoredProfile(Dest()) + "/prefs.js.gz"));
}

// A folder the engine cannot read may hold files whose entries would otherwise go: a
// cleanup that cannot see every source file removes nothing.
TEST_F(EngineTest, CleanupThatCannotReadASourceFolderRemovesNothing) {
    // Changing owners and starting the engine under another uid both need root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the engine as another user";
    MakeProfile();
    WriteBackupJob({{"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto before = Bytes(Dest());
    std::string locked = Profile() + "/Mail";
    // The home tree is handed to uid 65534. Mail is left to root with no group or other rights, so
    // the engine, run as 65534, cannot read that one source folder.
    ASSERT_EQ(Shell("chmod 0755 " + Quote(home.Path().string()) + " && chown -R 65534:65534 " +
                    Quote(home.Path().string()) + " && chown 0:0 " + Quote(locked) +
                    " && chmod go= " + Quote(locked)),
              0);
    // The second argument is put in front of the engine's command, so it runs as 65534 with no
    // extra groups. It must end with exit code 4 and say that nothing is removed.
    EXPECT_EQ(Engine(Quote(JobFile()) + " /clean",
                     "setpriv --reuid=65534 --regid=65534 --clear-groups -- "),
              4)
        << lastOutput;
    EXPECT_NE(lastOutput.find("Nothing is removed"), std::string::npos) << lastOutput;
    EXPECT_TRUE(Bytes(Dest()) == before) << "nothing is removed";
}

// Starts the engine in the background; its process id is written to pidFile.
std::thread StartEngine(const std::string& args, const std::string& pidFile, int& rc) {
    // args and pidFile are captured by copy and rc by reference; rc may be read only after join.
    // The shell writes its own pid and then execs the engine, so that pid is the engine's and the
    // SIGTERM below reaches it.
    return std::thread([=, &rc] {
        rc = Shell("echo $$ > " + Quote(pidFile) + " && exec " +
                   Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + args + " >/dev/null 2>&1");
    });
}

TEST_F(EngineTest, ASecondEngineOnTheSameJobRefusesWhileTheFirstRuns) {
    MakeProfile();
    std::ofstream(Profile() + "/big.img").close();
    // A sparse file of 4LL << 30 = 4294967296 bytes keeps the first run busy while the second is
    // started.
    ASSERT_EQ(::truncate((Profile() + "/big.img").c_str(), 4LL << 30), 0);
    // An empty NoCompTypes list leaves no type out of compression, so big.img would be stored as
    // big.img.gz.
    WriteBackupJob({{"CompressAsZip", "0"}, {"NoCompTypes", ""}});
    int first = -1;
    std::string pidFile = home.Below("first.pid");
    std::thread runner = StartEngine(Quote(JobFile()), pidFile, first);
    // The first holds the job once it writes its log.
    for (int i = 0; i < 300 && LogText().find("Destination:") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(LogText().find("Destination:"), std::string::npos);

    auto before = LogText();
    // Both a backup and a verification of the running job are refused with exit code 5.
    EXPECT_EQ(Engine(Quote(JobFile())), 5) << lastOutput;
    EXPECT_NE(lastOutput.find("The task is running already"), std::string::npos) << lastOutput;
    EXPECT_EQ(Engine(Quote(JobFile()) + " /verify"), 5) << lastOutput;

    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    runner.join();
    // A terminated run also ends with exit code 5 and leaves no partial copy.
    EXPECT_EQ(first, 5);
    EXPECT_FALSE(fs::exists(StoredProfile(Dest()) + "/big.img.gz")) << "no partial copy";
    // The lock went with the first engine.
    fs::remove(Profile() + "/big.img");
    // Without the large file, a new run succeeds, which shows the first engine's lock is not left
    // behind.
    EXPECT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
}

TEST_F(EngineTest, ParallelRunsJobsSideBySideEachWithItsLog) {
    MakeProfile();
    WriteBackupJob({{"CompressAsZip", "0"}}, "mv-one.buj");
    // The second job keeps the default zip form, which is why its copy is prefs.js.zip.
    WriteBackupJob({{"Destination", home.Below("backup2")}}, "mv-two.buj");
    EXPECT_EQ(Engine(Quote(JobFile("mv-one.buj")) + " " + Quote(JobFile("mv-two.buj")) +
                     " /parallel /speed:slow"),
              0)
        << lastOutput;
    EXPECT_TRUE(fs::exists(StoredProfile(Dest()) + "/prefs.js.gz"));
    EXPECT_TRUE(fs::exists(StoredProfile(home.Below("backup2")) + "/prefs.js.zip"));
    for (const char* job : {"mv-one", "mv-two"})
        EXPECT_NE(LogText(job).find("0 errors"), std::string::npos) << job;
    // The exit code is the worst of all.
    EXPECT_EQ(Engine(Quote(JobFile("mv-one.buj")) + " nosuchjob.buj /parallel"), 1) << lastOutput;
}

TEST_F(EngineTest, SettingsFileNamesTheJobFolderAndTheLogFolder) {
    MakeProfile();
    WriteBackupJob({{"CompressAsZip", "0"}, {"LogFile", "0"}});
    std::string settings = home.Below("other/engine.ini");
    // JobDir lets the bare name mv-test.buj be found; ProtDir is the folder where the log is
    // expected.
    WriteFile(settings,
              "[Config]\nJobDir=" + home.Below("jobs") + "\nProtDir=" + home.Below("logs") + "\n");
    EXPECT_EQ(Engine("mv-test.buj /ini:" + Quote(settings) + " /logmode:2 /speed:fast"), 0)
        << lastOutput;
    std::ifstream in(home.Below("logs/mv-test.log"));
    std::string log((std::istreambuf_iterator<char>(in)), {});
    // With /logmode:2 the log lists each stored file, prefs.js.gz among them.
    EXPECT_NE(log.find("prefs.js.gz"), std::string::npos) << "a long log: " << log;
}

struct EndCase {
    const char* Name;
    const char* Options;
    // Carried is true when the end action is expected to run, shown by the power command log file
    // being written.
    bool Carried;
};

class ErrorActions : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ErrorActions, LeaveTheEndActionOutAfterCheckedErrors) {
    const EndCase& c = GetParam();
    std::string commands = home.Below("power.log");
    ::setenv("TX_POWER_COMMAND_LOG", commands.c_str(), 1);
    // A missing task always ends with exit code 1; /erractions decides whether /end:shutdown still
    // runs.
    EXPECT_EQ(Engine(std::string("nosuchjob.buj /end:shutdown ") + c.Options), 1) << lastOutput;
    ::unsetenv("TX_POWER_COMMAND_LOG");
    EXPECT_EQ(fs::exists(commands), c.Carried);
}

// /erractions is a bit mask: 1 and 31 include bit 1, which covers a task not found, and so
// suppress the end action. 30, which is 31 minus 1, lacks that bit, and with no mask the action
// runs.
INSTANTIATE_TEST_SUITE_P(Bits, ErrorActions,
                         ::testing::Values(EndCase{"none", "", true},
                                           EndCase{"jobnotfound", "/erractions:1", false},
                                           EndCase{"otherkinds", "/erractions:30", true},
                                           EndCase{"all", "/erractions:31", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx::test
