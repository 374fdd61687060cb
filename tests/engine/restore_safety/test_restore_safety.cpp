// Restore jobs of the engine that cannot read their backup (no password, a wrong one, a
// damaged copy) fail; with a destination to be cleared, or a password that does not fit,
// they leave it exactly as it was, otherwise they restore what can be read; restores that succeed
// keep or clear the destination's other files as asked; passwords with letters outside
// ASCII open every encrypted form; a user's own files with copy extensions come back as
// they were; nothing is written through links or read through them.

#include "formats/PasswordText.h"
#include "platform/CodePages.h"
#include "tests/engine/EngineFixture.h"

#include <unistd.h>

namespace tx::test {
namespace {

const std::string kPassword = "secret pass";

std::string PasswordText(const std::string& cipherBytes) {
    return EncryptPasswordText(BuildTextKey(), cipherBytes);
}

std::map<std::string, std::string> Encrypted(std::map<std::string, std::string> keys,
                                             const std::string& password = kPassword) {
    keys["Encrypt"] = "3";
    keys["FixPassword"] = "1";
    keys["Password"] = PasswordText(password);
    return keys;
}

class RestoreSafety : public EngineTest {
protected:
    std::string Target() const { return home.Below("target"); }

    // A small profile: enough for every storage form, quick to back up. prefs.js is
    // the only file at the top, so it is the first copy a look at the backup meets.
    void MakeSmallProfile() {
        WriteFile(Profile() + "/prefs.js", "user_pref(\"mail.x\", 1);\n", 0600);
        WriteFile(Profile() + "/Mail/Local Folders/Inbox", MailText(300000, 1));
        WriteFile(Profile() + "/Mail/Local Folders/Sent", MailText(20000, 2));
        WriteFile(Profile() + "/Pictures/photo.jpg", NoiseBytes(50000, 3));
    }

    // The destination before the restore: an older state of the profile and a file of
    // the user's that the backup does not hold.
    void MakeOldTarget() {
        WriteFile(Target() + "/prefs.js", "old prefs\n", 0600);
        WriteFile(Target() + "/Mail/Local Folders/Inbox", "old inbox\n");
        WriteFile(Target() + "/notes.txt", "the user's own notes\n");
    }

    void WriteJob(const std::string& source, int unCompress, const std::string& passwordText,
                  int zipArchive, bool clearDest) {
        WriteRestoreJob(source, Target(), unCompress, passwordText, zipArchive);
        auto ini = TUnicodeIniFile::CreateForWrite(JobFile("mv-test.rsj"), false);
        ini.WriteBool("Restore", "ClearDest", clearDest);
        ini.UpdateFile();
    }

    int Restore() { return Engine(Quote(JobFile("mv-test.rsj"))); }

    // Every entry below the target, folders and links included.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Target()))
            names.push_back(fs::relative(e.path(), Target()).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- A restore that cannot read its backup changes nothing ----

enum class Damage { None, CutOneByte, Empty, CutTail, CutArchive };

struct UnreadableCase {
    const char* Name;
    std::map<std::string, std::string> Backup;
    int UnCompress;
    int ZipArchive;
    std::string Password; // cipher bytes of the restore job's password
    Damage Harm;
    const char* Damaged; // stored file that is damaged, or the one the log must name
    bool ClearDest;
    // Without ClearDest a damaged backup restores what it can: the file of the damaged
    // copy keeps what the destination held (absent: it stays absent).
    const char* DamagedTarget = "";
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.Name;
}

class UnreadableBackup : public RestoreSafety,
                         public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableBackup, FailsAndLeavesTheDestinationAsItWas) {
    const UnreadableCase& c = GetParam();
    MakeSmallProfile();
    WriteBackupJob(c.Backup);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string stored = c.ZipArchive == 1 ? Dest() : StoredProfile(Dest());
    std::string damaged = stored + "/" + c.Damaged;
    ASSERT_TRUE(fs::exists(damaged)) << damaged;
    auto size = fs::file_size(damaged);
    switch (c.Harm) {
    case Damage::CutOneByte:
        fs::resize_file(damaged, size - 1);
        break;
    case Damage::Empty:
        fs::resize_file(damaged, 0);
        break;
    case Damage::CutTail:
        fs::resize_file(damaged, size - 40);
        break;
    case Damage::CutArchive:
        fs::resize_file(damaged, size / 2);
        break;
    case Damage::None:
        break;
    }
    MakeOldTarget();
    auto before = Tree(Target());
    auto names = Names();

    std::string source = c.ZipArchive == 1   ? Dest() + "/backup.zip"
                         : c.ZipArchive == 2 ? stored + "/backup.zip"
                                             : stored;
    WriteJob(source, c.UnCompress, c.Password.empty() ? "" : PasswordText(c.Password), c.ZipArchive,
             c.ClearDest);
    EXPECT_EQ(Restore(), 4) << lastOutput;
    auto after = Tree(Target());
    if (c.ClearDest || c.Harm == Damage::None) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(Names(), names); // no staging or temporary folder left behind
    } else {
        EXPECT_EQ(after.count(c.DamagedTarget), before.count(c.DamagedTarget));
        if (before.count(c.DamagedTarget)) {
            EXPECT_EQ(after[c.DamagedTarget], before[c.DamagedTarget]);
        }
        EXPECT_EQ(after["notes.txt"], before["notes.txt"]);
        EXPECT_EQ(after["Pictures/photo.jpg"].Data, NoiseBytes(50000, 3)); // an intact copy
        for (const auto& name : Names()) // no staging or temporary folder left behind
            EXPECT_TRUE(name.find(".txrestore-") == std::string::npos &&
                        name.find(".txpart-") == std::string::npos)
                << name;
    }
    std::string log = LogText("mv-test");
    EXPECT_NE(log.find(c.Damaged), std::string::npos) << log;
    EXPECT_EQ(log.find("(No errors)"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Restore, UnreadableBackup,
    ::testing::Values(
        UnreadableCase{"AesZipCopiesWithoutPassword", Encrypted({}), 3, 0, "", Damage::None,
                       "prefs.js.zip", true},
        UnreadableCase{"AesZipCopiesWrongPassword", Encrypted({}), 3, 0, "wrong", Damage::None,
                       "prefs.js.zip", true},
        UnreadableCase{"EncryptedGzipWrongPassword", Encrypted({{"CompressAsZip", "0"}}), 1, 0,
                       "wrong", Damage::None, "prefs.js.gze", false},
        UnreadableCase{"EncryptedCopiesWithoutPassword",
                       Encrypted({{"Compress", "0"}, {"CompressAsZip", "0"}}), 0, 0, "",
                       Damage::None, "prefs.js.enc", true},
        UnreadableCase{"OneAesArchiveWrongPassword", Encrypted({{"ZipArchive", "1"}}), 0, 1,
                       "wrong", Damage::None, "backup.zip", true},
        UnreadableCase{"ZipCopyShortByOneByte",
                       {},
                       3,
                       0,
                       "",
                       Damage::CutOneByte,
                       "Mail/Local Folders/Inbox.zip",
                       false,
                       "Mail/Local Folders/Inbox"},
        UnreadableCase{"ZipCopyEmpty", {}, 3, 0, "", Damage::Empty, "prefs.js.zip", true},
        UnreadableCase{"AesZipCopyTailCut", Encrypted({}), 3, 0, kPassword, Damage::CutTail,
                       "Mail/Local Folders/Sent.zip", false, "Mail/Local Folders/Sent"},
        UnreadableCase{"OneArchiveCut",
                       {{"ZipArchive", "1"}},
                       0,
                       1,
                       "",
                       Damage::CutArchive,
                       "backup.zip",
                       true},
        // The archives of the folders below are still read and restored.
        UnreadableCase{"TopFolderArchiveCut",
                       {{"ZipArchive", "2"}},
                       0,
                       2,
                       "",
                       Damage::CutArchive,
                       "backup.zip",
                       false,
                       "prefs.js"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A restore that succeeds keeps or clears the other files as asked ----

class StagedRestore : public RestoreSafety, public ::testing::WithParamInterface<bool> {};

TEST_P(StagedRestore, ClearDestDecidesAboutTheUsersOtherFiles) {
    bool clear = GetParam();
    MakeSmallProfile();
    WriteBackupJob(Encrypted({}));
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    MakeOldTarget();
    WriteJob(StoredProfile(Dest()), 3, PasswordText(kPassword), 0, clear);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    auto restored = Tree(Target());
    EXPECT_EQ(restored.count("notes.txt"), clear ? 0u : 1u);
    restored.erase("notes.txt");
    EXPECT_EQ(restored, Tree(Profile()));
    for (const auto& name : Names()) {
        EXPECT_EQ(name.find(".txrestore-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".txpart-"), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Restore, StagedRestore, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Clear" : "Keep"; });

// A file of the user's where the backup has a folder: the restore fails before any file
// of the destination is replaced.
TEST_F(RestoreSafety, FileWhereTheBackupHasAFolderStopsTheRestore) {
    MakeSmallProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    MakeOldTarget();
    WriteFile(Target() + "/Pictures", "a file where the backup has a folder\n");
    auto before = Tree(Target());
    WriteJob(StoredProfile(Dest()), 0, "", 0, false);
    EXPECT_EQ(Restore(), 4) << lastOutput;
    EXPECT_EQ(Tree(Target()), before);
    EXPECT_NE(LogText("mv-test").find(Target() + "/Pictures"), std::string::npos);
}

// A restore job killed on the way leaves its staging folder behind; the next one removes
// it, so that the profile does not carry (and back up) a second copy of itself.
TEST_F(RestoreSafety, StagingFolderOfAKilledRunIsRemoved) {
    MakeSmallProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    MakeOldTarget();
    WriteFile(Target() + "/.txrestore-Ab3dE9/prefs.js", "half a restore\n");
    WriteJob(StoredProfile(Dest()), 0, "", 0, false);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    for (const auto& name : Names())
        EXPECT_EQ(name.find(".txrestore-"), std::string::npos) << name;
}

// ---- One conversion from a password text to the cipher ----

struct PasswordForm {
    const char* Name;
    std::map<std::string, std::string> Backup;
    int UnCompress;
    int ZipArchive;
};
void PrintTo(const PasswordForm& c, std::ostream* os) {
    *os << c.Name;
}

class NonAsciiPassword : public RestoreSafety,
                         public ::testing::WithParamInterface<PasswordForm> {};

TEST_P(NonAsciiPassword, RestoreJobOpensWhatTheBackupJobWrote) {
    const PasswordForm& c = GetParam();
    // "Pässwort" as the password dialogs hand it to the cipher and password texts hold it.
    const std::string password = Utf8ToWin1252("P\xC3\xA4sswort");
    ASSERT_EQ(password, "P\xE4sswort");
    MakeSmallProfile();
    WriteBackupJob(Encrypted(c.Backup, password));
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string source = c.ZipArchive == 1 ? Dest() + "/backup.zip" : StoredProfile(Dest());
    WriteJob(source, c.UnCompress, PasswordText(password), c.ZipArchive, false);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    auto expected = Tree(Profile());
    auto restored = Tree(c.ZipArchive == 1 ? Target() + "/Drv" + Profile() : Target());
    ASSERT_EQ(restored.size(), expected.size());
    for (const auto& [rel, entry] : expected)
        EXPECT_EQ(restored[rel].Data, entry.Data) << rel;
}

INSTANTIATE_TEST_SUITE_P(
    Restore, NonAsciiPassword,
    ::testing::Values(
        PasswordForm{"EncryptedCopies", {{"Compress", "0"}, {"CompressAsZip", "0"}}, 0, 0},
        PasswordForm{"EncryptedGzip", {{"CompressAsZip", "0"}}, 1, 0},
        PasswordForm{"AesZipCopies", {}, 3, 0},
        PasswordForm{"OneAesArchive", {{"ZipArchive", "1"}}, 0, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A user's own files with the extensions of copies ----

struct OwnFileCase {
    const char* Name;
    const char* File;   // the user's file in the profile
    const char* Making; // shell command run in the profile folder that makes it
    std::map<std::string, std::string> Backup;
    int UnCompress;
};
void PrintTo(const OwnFileCase& c, std::ostream* os) {
    *os << c.Name;
}

class UsersOwnFile : public RestoreSafety, public ::testing::WithParamInterface<OwnFileCase> {};

TEST_P(UsersOwnFile, IsRestoredAsItIs) {
    const OwnFileCase& c = GetParam();
    MakeSmallProfile();
    ASSERT_EQ(Shell("cd " + Quote(Profile()) + " && " + c.Making), 0) << c.Making;
    WriteBackupJob(c.Backup);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    WriteJob(StoredProfile(Dest()), c.UnCompress, "", 0, false);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    EXPECT_EQ(ReadBytes(Target() + "/" + c.File), ReadBytes(Profile() + "/" + c.File));
    EXPECT_EQ(Tree(Target()).size(), Tree(Profile()).size());
}

INSTANTIATE_TEST_SUITE_P(
    Restore, UsersOwnFile,
    ::testing::Values(
        OwnFileCase{"GzipFileInGzipBackup",
                    "notes.gz",
                    "printf 'notes\\n' | gzip -c > notes.gz",
                    {{"CompressAsZip", "0"}},
                    1},
        OwnFileCase{"GzeNamedFileInGzipBackup",
                    "data.gze",
                    "head -c 999 /dev/urandom > data.gze",
                    {{"CompressAsZip", "0"}, {"NoCompTypes", "7z,gz,gze,jpg,zip"}},
                    1},
        OwnFileCase{"EncNamedFileInPlainBackup",
                    "key.enc",
                    "head -c 999 /dev/urandom > key.enc",
                    {{"Compress", "0"}, {"CompressAsZip", "0"}},
                    0},
        OwnFileCase{
            "ZipFileInZipBackup", "mails.zip", "zip -q mails.zip prefs.js </dev/null", {}, 3}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- The engine's own files and the folders' places ----

TEST_F(RestoreSafety, StateFileOfTheEngineIsNotRestored) {
    MakeSmallProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    ASSERT_TRUE(fs::exists(Dest() + "/$TimeStamp.txu"));
    WriteJob(Dest(), 0, "", 0, false);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    EXPECT_FALSE(fs::exists(Target() + "/$TimeStamp.txu"));
    EXPECT_TRUE(fs::exists(Target() + "/Drv" + Profile() + "/prefs.js"));
}

TEST_F(RestoreSafety, DestinationInsideTheSourceIsRefused) {
    MakeSmallProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string inside = StoredProfile(Dest()) + "/Mail/restored";
    WriteRestoreJob(StoredProfile(Dest()), inside, 0);
    EXPECT_EQ(Restore(), 6) << lastOutput;
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_NE(LogText("mv-test").find("inside the source"), std::string::npos);
}

// ---- Links ----

// A file outside the destination that a planted link points to.
struct Victim {
    std::string Path;
    std::string Data = "the victim's own content\n";
};

TEST_F(RestoreSafety, LinksInTheBackupAreNotFollowed) {
    MakeSmallProfile();
    WriteBackupJob({{"Compress", "0"}, {"CompressAsZip", "0"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    Victim secret{home.Below("secret.txt")};
    WriteFile(secret.Path, secret.Data);
    std::string stored = StoredProfile(Dest());
    ASSERT_EQ(::symlink(secret.Path.c_str(), (stored + "/stolen.txt").c_str()), 0);
    ASSERT_EQ(::symlink(home.Below("").c_str(), (stored + "/home-link").c_str()), 0);
    WriteJob(stored, 0, "", 0, false);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Target() + "/stolen.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Target() + "/home-link")));
    EXPECT_EQ(Tree(Target()), Tree(Profile()));
    EXPECT_NE(LogText("mv-test").find("stolen.txt"), std::string::npos);
}

struct LinkCase {
    const char* Name;
    std::map<std::string, std::string> Backup;
    int UnCompress;
    int ZipArchive;
};
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.Name;
}

class PlantedLinks : public RestoreSafety, public ::testing::WithParamInterface<LinkCase> {};

// Links at the final names of files and folders and at the names of temporary files the
// restore used to choose: the victims outside keep their content, the destination gets
// the restored files.
TEST_P(PlantedLinks, AreReplacedNeverWrittenThrough) {
    const LinkCase& c = GetParam();
    MakeSmallProfile();
    WriteBackupJob(c.Backup);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    std::string base = c.ZipArchive == 1 ? Target() + "/Drv" + Profile() : Target();
    Victim file{home.Below("victim.txt")};
    WriteFile(file.Path, file.Data);
    std::string outside = home.Below("outside");
    fs::create_directories(outside);
    fs::create_directories(base + "/Mail");
    ASSERT_EQ(::symlink(file.Path.c_str(), (base + "/prefs.js").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (base + "/Mail/Local Folders").c_str()), 0);
    // The engine starts a few process ids after this test.
    for (const std::string& folder : {base, base + "/Mail"})
        for (pid_t pid = ::getpid() + 1; pid <= ::getpid() + 20; ++pid)
            for (int n = 1; n <= 20; ++n)
                ::symlink(
                    file.Path.c_str(),
                    (folder + "/.txpart-" + std::to_string(pid) + "-" + std::to_string(n)).c_str());
    std::string source = c.ZipArchive == 1 ? Dest() + "/backup.zip" : StoredProfile(Dest());
    WriteJob(source, c.UnCompress, "", c.ZipArchive, false);
    ASSERT_EQ(Restore(), 0) << lastOutput << LogText("mv-test");
    EXPECT_EQ(ReadBytes(file.Path), file.Data);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::is_symlink(base + "/prefs.js"));
    EXPECT_FALSE(fs::is_symlink(base + "/Mail/Local Folders"));
    EXPECT_EQ(ReadBytes(base + "/prefs.js"), ReadBytes(Profile() + "/prefs.js"));
    EXPECT_EQ(ReadBytes(base + "/Mail/Local Folders/Inbox"),
              ReadBytes(Profile() + "/Mail/Local Folders/Inbox"));
}

INSTANTIATE_TEST_SUITE_P(Restore, PlantedLinks,
                         ::testing::Values(LinkCase{"Folder", {{"CompressAsZip", "0"}}, 1, 0},
                                           LinkCase{"Archive", {{"ZipArchive", "1"}}, 0, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx::test
