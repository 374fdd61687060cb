// The per-file backup forms where data can be lost or exposed: a run stopped or killed
// inside a large file, a destination that fills up, a run with errors followed by an
// incremental one, files whose stored names collide, the one-hour rule, links planted in
// the destination, folder permissions and encryption without a password.

#include "formats/PasswordText.h"
#include "tests/engine/EngineFixture.h"

#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tx::test {
namespace {

std::string Pwd() {
    return EncryptPasswordText(BuildTextKey(), "secret pass");
}

using Keys = std::map<std::string, std::string>;

const Keys kGzip = {{"Compress", "1"}, {"CompressAsZip", "0"}};
const Keys kGzipEncrypted = {{"Compress", "1"},
                             {"CompressAsZip", "0"},
                             {"Encrypt", "3"},
                             {"FixPassword", "1"},
                             {"Password", Pwd()}};
const Keys kZipCopy = {{"Compress", "1"}, {"CompressAsZip", "1"}};
const Keys kZipEncrypted = {{"Compress", "1"},
                            {"CompressAsZip", "1"},
                            {"Encrypt", "3"},
                            {"FixPassword", "1"},
                            {"Password", Pwd()}};
const Keys kPlain = {{"Compress", "0"}, {"CompressAsZip", "0"}};
const Keys kPlainEncrypted = {{"Compress", "0"},
                              {"CompressAsZip", "0"},
                              {"Encrypt", "3"},
                              {"FixPassword", "1"},
                              {"Password", Pwd()}};

Keys With(Keys keys, const Keys& more) {
    for (const auto& [key, value] : more)
        keys[key] = value;
    return keys;
}

// Names in a folder that a run writes to before they are complete.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().find("~txtmp") != std::string::npos)
            names.push_back(e.path().string());
    return names;
}

class BackupSafety : public EngineTest {
protected:
    // A small source tree in the profile folder.
    void MakeSmallTree() {
        WriteFile(Profile() + "/a.txt", MailText(5000, 1));
        WriteFile(Profile() + "/Mail/b.txt", MailText(7000, 2));
    }

    // A large file of zeros that takes the engine a while to store; sparse on disk.
    void MakeLargeFile(const std::string& rel, off_t size) {
        std::string path = Profile() + "/" + rel;
        fs::create_directories(fs::path(path).parent_path());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }

    // Starts the engine on the job without waiting for it.
    pid_t StartEngine() {
        std::string program = std::string(TX_BIN_DIR) + "/tresorix";
        std::string job = JobFile();
        std::string out = home.Below("engine.out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* argv[] = {program.data(), job.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits until the engine has begun writing the temporary file of a stored name; the
    // file's name, empty when the engine ended first.
    std::string WaitForTemporaryData(const std::string& stored, pid_t pid) {
        std::string folder = fs::path(stored).parent_path().string();
        std::string prefix = fs::path(stored).filename().string() + "~txtmp";
        for (int i = 0; i < 3000; ++i) {
            for (const auto& name : TemporaryFiles(folder)) {
                std::error_code ec;
                if (fs::path(name).filename().string().starts_with(prefix) &&
                    fs::file_size(name, ec) > 0 && !ec)
                    return name;
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    static int ExitCodeOf(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Stored(const std::string& rel) const { return StoredProfile(Dest()) + "/" + rel; }

    // Restores the backup folder of a job of that form, expanding its copies (gzip or
    // zip); the restored tree.
    std::map<std::string, Entry> Restored(const Keys& form, const std::string& password = Pwd()) {
        std::string target = home.Below("restored");
        int unCompress = form.at("CompressAsZip") == "1" ? 3 : 1;
        WriteRestoreJob(StoredProfile(Dest()), target, unCompress, password);
        EXPECT_EQ(Engine(Quote(JobFile("mv-test.rsj"))), 0) << lastOutput;
        return Tree(target);
    }
};

// ---- a stop or a crash inside a large file -------------------------------------------

struct StopCase {
    const char* Name;
    Keys Form;
    const char* Stored; // the large file's stored name
};

class StopInsideLargeFile : public BackupSafety, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopInsideLargeFile, EndsSoonRemovesThePartAndRecordsNothing) {
    const StopCase& c = GetParam();
    MakeSmallTree();
    MakeLargeFile("big.dat", off_t{4} << 30);
    ::chmod((Profile() + "/big.dat").c_str(), 0600);
    WriteBackupJob(c.Form);
    pid_t pid = StartEngine();
    std::string temp = WaitForTemporaryData(Stored(c.Stored), pid);
    ASSERT_NE(temp, "") << ReadBytes(home.Below("engine.out"));
    struct stat st {};
    EXPECT_EQ(::stat(temp.c_str(), &st) == 0 ? st.st_mode & 077 : 0u, 0u)
        << "the part of a private file is open to others";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(ExitCodeOf(pid), 5) << ReadBytes(home.Below("engine.out"));
    EXPECT_NE(LogText().find("The backup was aborted by the user"), std::string::npos) << LogText();
    EXPECT_FALSE(fs::exists(Stored(c.Stored)));
    EXPECT_EQ(TemporaryFiles(Dest()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(Dest() + "/$TimeStamp.txu"));
}

INSTANTIATE_TEST_SUITE_P(Forms, StopInsideLargeFile,
                         ::testing::Values(StopCase{"gzip", kGzip, "big.dat.gz"},
                                           StopCase{"gzip_encrypted", kGzipEncrypted,
                                                    "big.dat.gze"},
                                           StopCase{"zip_copy", kZipCopy, "big.dat.zip"},
                                           StopCase{"zip_encrypted", kZipEncrypted, "big.dat.zip"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BackupSafety, KilledRunLeavesNoPartialCopyAndTheNextRunCompletes) {
    MakeSmallTree();
    MakeLargeFile("big.dat", off_t{256} << 20);
    WriteBackupJob(kGzip);
    pid_t pid = StartEngine();
    ASSERT_NE(WaitForTemporaryData(Stored("big.dat.gz"), pid), "");
    ::kill(pid, SIGKILL);
    ExitCodeOf(pid);
    EXPECT_FALSE(fs::exists(Stored("big.dat.gz")));
    for (const auto& [rel, entry] : Restored(kGzip))
        EXPECT_EQ(rel.find("~txtmp"), std::string::npos) << rel << " restored as data";

    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(Shell("gzip -t " + Quote(Stored("big.dat.gz"))), 0);
    EXPECT_EQ(fs::file_size(Stored("big.dat.gz")) > 0, true);
    EXPECT_EQ(TemporaryFiles(Dest()), std::vector<std::string>{});
}

// ---- a destination that fills up ----------------------------------------------------

// A small file system at the destination, or where none can be mounted a limit on the
// size of the files the engine writes: writes beyond it fail as on a full disk.
class FullDestination : public BackupSafety {
protected:
    TOneMiBDestination full{Dest()};
};

TEST_F(FullDestination, FailsNamingTheFileAndKeepsEarlierCopies) {
    MakeSmallTree();
    WriteBackupJob(kGzip);
    ASSERT_EQ(Engine(Quote(JobFile()), full.Prefix()), 0)
        << (full.Mounted() ? "tmpfs" : "file size limit") << lastOutput;
    auto before = Tree(Dest());
    WriteFile(Profile() + "/photo.jpg", NoiseBytes(3 << 20, 7));
    WriteFile(Profile() + "/a.txt", MailText(5000, 9));
    EXPECT_EQ(Engine(Quote(JobFile()), full.Prefix()), 4);
    EXPECT_NE(LogText().find("  *** " + Profile() + "/photo.jpg"), std::string::npos) << LogText();
    EXPECT_FALSE(fs::exists(Stored("photo.jpg")));
    EXPECT_EQ(TemporaryFiles(Dest()), std::vector<std::string>{});
    auto after = Tree(Dest());
    for (const auto& [rel, entry] : before) {
        if (rel.find("$TimeStamp") == std::string::npos && rel.find("a.txt") == std::string::npos) {
            EXPECT_EQ(after[rel], entry) << rel;
        }
    }
    EXPECT_EQ(Shell("gzip -t " + Quote(Stored("a.txt.gz"))), 0);
}

// ---- files missed by a run reach the next incremental run ---------------------------

// The full run goes as user nobody, who cannot read the locked file or folder; the
// incremental run as root, who can: the locked entry itself stays untouched between
// the runs, so its change time says nothing new.
struct MissedCase {
    const char* Name;
    const char* Locked; // left to root alone during the full run
};

class MissedFiles : public BackupSafety, public ::testing::WithParamInterface<MissedCase> {};

TEST_P(MissedFiles, AreCopiedByTheNextIncrementalRun) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the engine as another user";
    MakeSmallTree();
    WriteBackupJob(kPlain);
    std::string locked = Profile() + "/" + GetParam().Locked;
    ASSERT_EQ(Shell("chmod 0755 " + Quote(home.Path().string()) + " && chown -R 65534:65534 " +
                    Quote(home.Path().string()) + " && chown 0:0 " + Quote(locked) +
                    " && chmod go= " + Quote(locked)),
              0);
    // The change times of the locking lie before the full run's start.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:full",
                     "setpriv --reuid=65534 --regid=65534 --clear-groups -- "),
              4)
        << lastOutput;
    ASSERT_FALSE(fs::exists(Stored("Mail/b.txt")));
    EXPECT_EQ(Engine(Quote(JobFile()) + " /mode:incremental"), 0) << lastOutput;
    EXPECT_EQ(ReadBytes(Stored("Mail/b.txt")), ReadBytes(Profile() + "/Mail/b.txt"));
}

INSTANTIATE_TEST_SUITE_P(Runs, MissedFiles,
                         ::testing::Values(MissedCase{"unreadable_file", "Mail/b.txt"},
                                           MissedCase{"unreadable_folder", "Mail"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A second source that is missing during the full run (an unplugged drive) and back for
// the incremental one: its files are older than the full run, yet they were never copied.
TEST_F(BackupSafety, FilesOfAMissingSourceAreCopiedByTheNextIncrementalRun) {
    MakeSmallTree();
    std::string other = home.Below("other"), away = home.Below("away");
    WriteFile(other + "/o.txt", MailText(3000, 6));
    WriteBackupJob(With(kPlain, {{"DirCount", "3"}}));
    {
        auto ini = TUnicodeIniFile::CreateForWrite(JobFile());
        ini.WriteString("Dir002", "Enabled", "1");
        ini.WriteString("Dir002", "Source", other);
        ini.WriteString("Dir002", "BackupMode", "1");
        ini.UpdateFile();
    }
    fs::rename(other, away);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(Engine(Quote(JobFile()) + " /mode:full"), 3) << lastOutput;
    fs::rename(away, other);
    EXPECT_EQ(Engine(Quote(JobFile()) + " /mode:incremental"), 0) << lastOutput;
    EXPECT_EQ(ReadBytes(Dest() + "/Drv" + other + "/o.txt"), ReadBytes(other + "/o.txt"));
}

// ---- names that collide, in every per-file form -------------------------------------

struct FormCase {
    const char* Name;
    Keys Form;
};

std::string FormName(const ::testing::TestParamInfo<FormCase>& info) {
    return info.param.Name;
}

const auto kForms =
    ::testing::Values(FormCase{"plain", kPlain}, FormCase{"encrypted", kPlainEncrypted},
                      FormCase{"gzip", kGzip}, FormCase{"gzip_encrypted", kGzipEncrypted},
                      FormCase{"zip_copy", kZipCopy}, FormCase{"zip_encrypted", kZipEncrypted});

class NameCollision : public BackupSafety, public ::testing::WithParamInterface<FormCase> {};

// X, the user's own gzip file X.gz and a gzip file of that, X.gz.gz: in the gzip form
// each one's stored name is the next one's own name.
TEST_P(NameCollision, AFileAndItsGzipNamesakesAllSurvive) {
    WriteFile(Profile() + "/X", MailText(6000, 3));
    for (const char* name : {"X.gz", "X.gz.gz"}) {
        std::string path = Profile() + "/" + name;
        ASSERT_EQ(Shell("gzip -c " + Quote(Profile() + "/X") + " > " + Quote(path)), 0);
        std::array<timespec, 2> times{timespec{1700000000, 0}, timespec{1700000000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times.data(), 0);
    }
    WriteBackupJob(With(GetParam().Form, {{"SyncMode", "1"}}));
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_NE(LogText().find("0 files copied, 3 unchanged, 0 removed, 0 errors"), std::string::npos)
        << LogText();
    EXPECT_EQ(Restored(GetParam().Form), ExpectedTree());
}

INSTANTIATE_TEST_SUITE_P(Forms, NameCollision, kForms, FormName);

TEST_F(BackupSafety, CollisionIsLoggedAsAWarning) {
    WriteFile(Profile() + "/X", MailText(6000, 3));
    WriteFile(Profile() + "/X.gz", "not really gzip");
    WriteBackupJob(kGzip);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_NE(LogText().find("Warning: \"" + Profile() + "/X.gz\" is stored as \"X.gz.gz\""),
              std::string::npos)
        << LogText();
    EXPECT_EQ(Shell("gzip -t " + Quote(Stored("X.gz.gz"))), 0);
}

// ---- the one-hour rule compares the size each copy records --------------------------

class OneHourRule : public BackupSafety, public ::testing::WithParamInterface<FormCase> {};

TEST_P(OneHourRule, ACopyOfAnotherSizeIsReplaced) {
    MakeSmallTree();
    WriteBackupJob(With(GetParam().Form, {{"IgnoreDst", "1"}}));
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string source = Profile() + "/a.txt";
    struct stat st {};
    ::stat(source.c_str(), &st);
    WriteFile(source, MailText(5100, 5));
    struct timespec times[2] = {{st.st_mtim.tv_sec + 3600, 0}, {st.st_mtim.tv_sec + 3600, 0}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_NE(LogText().find("1 files copied, 1 unchanged"), std::string::npos) << LogText();
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_NE(LogText().find("0 files copied, 2 unchanged"), std::string::npos) << LogText();
    EXPECT_EQ(Restored(GetParam().Form), Tree(Profile()));
}

INSTANTIATE_TEST_SUITE_P(Forms, OneHourRule, kForms, FormName);

// ---- links planted in the destination -----------------------------------------------

class PlantedLinks : public BackupSafety, public ::testing::WithParamInterface<FormCase> {};

TEST_P(PlantedLinks, AreReplacedNeverWrittenThrough) {
    MakeSmallTree();
    WriteBackupJob(GetParam().Form);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    // The stored names of this form, found from the first run.
    std::vector<std::string> stored;
    for (const auto& [rel, entry] : Tree(StoredProfile(Dest())))
        stored.push_back(rel);
    fs::remove_all(StoredProfile(Dest()));
    fs::create_directories(StoredProfile(Dest()));
    std::string victim = home.Below("victim.txt");
    std::string victimDir = home.Below("victim-dir");
    WriteFile(victim, "precious");
    ::chmod(victim.c_str(), 0600);
    fs::create_directories(victimDir);
    fs::create_symlink(victimDir, StoredProfile(Dest()) + "/Mail");
    fs::remove(Dest() + "/$TimeStamp.txu");
    fs::create_symlink(victim, Dest() + "/$TimeStamp.txu");
    for (const auto& rel : stored) {
        if (rel.find('/') != std::string::npos)
            continue;
        fs::create_symlink(victim, Stored(rel));
        fs::create_symlink(victim, Stored(rel + "~txtmp"));
    }
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_empty(victimDir));
    for (const auto& rel : stored)
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Stored(rel)))) << rel;
    EXPECT_FALSE(fs::is_symlink(StoredProfile(Dest()) + "/Mail"));
    EXPECT_EQ(Restored(GetParam().Form), Tree(Profile()));
}

INSTANTIATE_TEST_SUITE_P(Forms, PlantedLinks, kForms, FormName);

// ---- folder permissions -------------------------------------------------------------

TEST_F(BackupSafety, BackupFoldersAreNoMoreOpenThanTheirSources) {
    WriteFile(Profile() + "/private/a.txt", "a", 0600);
    WriteFile(Profile() + "/shared/b.txt", "b", 0644);
    ::chmod((Profile() + "/private").c_str(), 0700);
    ::chmod((Profile() + "/shared").c_str(), 0755);
    ::chmod(Profile().c_str(), 0750);
    WriteBackupJob(kPlain);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    auto mode = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(Stored("private")), 0700u);
    EXPECT_EQ(mode(Stored("shared")), 0755u);
    EXPECT_EQ(mode(StoredProfile(Dest())), 0750u);
    EXPECT_EQ(mode(Stored("private/a.txt")), 0600u);
}

// ---- encryption needs a password ----------------------------------------------------

struct PasswordCase {
    const char* Name;
    Keys Form;
    const char* Option;
};

class MissingPassword : public BackupSafety, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(MissingPassword, StopsAnUnattendedRunBeforeWritingAnything) {
    const PasswordCase& c = GetParam();
    MakeSmallTree();
    WriteBackupJob(c.Form);
    EXPECT_EQ(Engine(Quote(JobFile()) + c.Option), 6) << lastOutput;
    EXPECT_NE(LogText().find("Invalid task configuration: encryption is on"), std::string::npos)
        << LogText();
    EXPECT_FALSE(fs::exists(StoredProfile(Dest())));
}

const Keys kNoFixedPassword = {{"Encrypt", "3"}, {"FixPassword", "0"}, {"Password", Pwd()}};
const Keys kEmptyFixedPassword = {{"Encrypt", "3"}, {"FixPassword", "1"}, {"Password", ""}};

INSTANTIATE_TEST_SUITE_P(
    Jobs, MissingPassword,
    ::testing::Values(PasswordCase{"zip_not_fixed", With(kZipCopy, kNoFixedPassword), ""},
                      PasswordCase{"gzip_not_fixed", With(kGzip, kNoFixedPassword), ""},
                      PasswordCase{"zip_empty", With(kZipCopy, kEmptyFixedPassword), ""},
                      PasswordCase{"plain_empty_forced", With(kPlain, kEmptyFixedPassword),
                                   " /force"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The run gets a terminal of its own (script); each answer is typed once its prompt shows.
TEST_F(BackupSafety, AnInteractiveRunAsksForThePasswordTwice) {
    MakeSmallTree();
    WriteBackupJob(With(kGzip, {{"Encrypt", "3"}, {"FixPassword", "0"}, {"Password", ""}}));
    std::string session = home.Below("session.txt");
    std::string command = Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + Quote(JobFile());
    auto typeAfter = [&](const std::string& prompt) {
        return "for i in $(seq 200); do grep -q '" + prompt + "' " + Quote(session) +
               " 2>/dev/null && break; sleep 0.05; done; printf 'typed pass\\n'; ";
    };
    ASSERT_EQ(Shell("(" + typeAfter("Enter password:") + typeAfter("Repeat password:") +
                    "sleep 1) | script -qec " + Quote(command) + " " + Quote(session) +
                    " >/dev/null"),
              0)
        << ReadBytes(session);
    EXPECT_NE(ReadBytes(session).find("Repeat password:"), std::string::npos);
    EXPECT_EQ(ReadBytes(session).find("typed pass"), std::string::npos) << ReadBytes(session);
    EXPECT_TRUE(fs::exists(Stored("a.txt.gze")));
    EXPECT_EQ(Restored(kGzip, EncryptPasswordText(BuildTextKey(), "typed pass")), Tree(Profile()));
}

} // namespace
} // namespace tx::test
