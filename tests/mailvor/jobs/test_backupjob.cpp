/*
 * Tests writing and reading the backup job file. A new job must match a golden file, and a rewrite
 * keeps an existing job's unknown entries but writes its Mail section anew. Settings must come
 * back as they were written, and reading applies defaults and the dependencies between keys. An
 * unattended run takes the command-line overrides, and a job that cannot be saved or read is
 * reported without damage. The tests also check how profile keys become job file names.
 */
#include "formats/PasswordText.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniEncoding.h"
#include "foundation/IniFileUtils.h"
#include "mailvor/BackupJob.h"
#include "mailvor/JobNames.h"
#include "tests/common/TempDir.h"
#include "tests/common/Unprivileged.h"
#include "tests/mailvor/MailvorFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::ScriptedMailvorPrompts;
using test::TempDir;
using test::WriteBytes;

// Settings for one profile. The destination keeps its %date% placeholder unexpanded, and RealDir
// starts out equal to it.
TBackupSettings ProfileSettings() {
    TBackupSettings s;
    s.MailProfile = "default-release";
    s.MailDir = "/home/ann/.thunderbird/k2x9.default-release/";
    s.DestDir = "/media/backup/Mail %date%";
    s.RealDir = s.DestDir;
    return s;
}

// The golden file is stored with plain line ends and a version placeholder. This turns each line
// end into CRLF and inserts the running program's version, so the comparison holds across
// versions.
std::string Golden() {
    std::string text = ReadBytes(std::string(TX_TEST_DATA) + "/mailvor/backup-job.golden");
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string version = "@VERSION@";
    out.replace(out.find(version), version.size(), GetFileVersionInfo().Version);
    return out;
}

// Decodes with automatic detection and requires that the job was written as UTF-16LE.
std::string DecodedJob(const std::string& path) {
    TIniEncoding used = ieAuto;
    std::string text = DecodeIniBytes(ReadBytes(path), ieAuto, used);
    EXPECT_EQ(used, ieUtf16LE);
    return text;
}

class BackupJobTest : public testing::Test {
protected:
    // By default a job is written for an interactive run with empty options.
    bool Write(const TBackupSettings& s, const TMailvorOptions& o = {}, bool unattended = false) {
        return WriteBackupJob(FJob, s, o, unattended, FPrompts);
    }
    TUnicodeIniFile Job() const { return TUnicodeIniFile::CreateForRead(FJob); }

    TempDir FDir;
    std::string FJob = FDir.File("mv-default-release.buj");
    ScriptedMailvorPrompts FPrompts;
};

TEST_F(BackupJobTest, NewJobMatchesTheGoldenFile) {
    ASSERT_TRUE(Write(ProfileSettings()));
    // The job starts with the UTF-16LE byte-order mark.
    EXPECT_EQ(ReadBytes(FJob).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(DecodedJob(FJob), Golden());
    EXPECT_TRUE(FPrompts.Errors.empty());
}

TEST_F(BackupJobTest, RewriteKeepsUnknownEntriesButWritesMailWhole) {
    // An old job in plain text, with keys the writer owns beside keys it does not know.
    WriteBytes(FJob, "[Unicode]\r\nEncoding=UTF-16LE\r\n"
                     "[Global]\r\nDestination=/old\r\nZipArchive=1\r\nDirCount=9\r\n"
                     "[Mail]\r\nSMTP=old.example\r\nSendLog=1\r\nAttachment7=/x.txt\r\n"
                     "[DirFilter]\r\nMask000=a\r\nMask006=g\r\nMask008=i\r\nCount=9\r\n"
                     "[Dir000]\r\nSubCount=2\r\nSubDir000=keep\r\n"
                     "[Editor]\r\nTab=3\r\n");
    ASSERT_TRUE(Write(ProfileSettings()));
    auto job = Job();
    // ZipArchive is not one of the keys the writer sets, so it survives, while Destination and
    // DirCount are replaced.
    EXPECT_EQ(job.ReadString("Global", "ZipArchive", ""), "1");
    EXPECT_EQ(job.ReadString("Global", "Destination", ""), "/media/backup/Mail %date%");
    EXPECT_EQ(job.ReadString("Global", "DirCount", ""), "2");
    EXPECT_EQ(job.ReadString("Editor", "Tab", ""), "3");
    EXPECT_EQ(job.ReadString("Dir000", "SubDir000", ""), "keep");
    // The old sub-folder entry stays, but SubCount 0 leaves it unused.
    EXPECT_EQ(job.ReadString("Dir000", "SubCount", ""), "0");
    // The Mail section is written whole, so the old keys are gone. SMTP exists with an empty
    // value; if it were missing, the default "?" would show it.
    EXPECT_FALSE(job.ValueExists("Mail", "SendLog"));
    EXPECT_FALSE(job.ValueExists("Mail", "Attachment7"));
    EXPECT_EQ(job.ReadString("Mail", "SMTP", "?"), "");
    // The mask list shrank: the surplus keys stay, "Count" tells the new number.
    EXPECT_EQ(job.ReadString("DirFilter", "Mask000", ""), "*cache*");
    // The six new masks fill Mask000 to Mask005, so Mask006 and Mask008 keep their old values.
    EXPECT_EQ(job.ReadString("DirFilter", "Mask006", ""), "g");
    EXPECT_EQ(job.ReadString("DirFilter", "Mask008", ""), "i");
    EXPECT_EQ(job.ReadInteger("DirFilter", "Count", 0), 6);
}

// Profile keys get the prefix mv- and the extension .buj. Each character not allowed in file
// names, and each control character, becomes _, while UTF-8 bytes above ASCII are kept.
TEST(JobNames, KeysBecomeFileNames) {
    const struct {
        const char* key;
        const char* buj;
    } cases[] = {
        {"default-release", "/jobs/mv-default-release.buj"},
        {"Work: 2024", "/jobs/mv-Work_ 2024.buj"},
        {"a<b>c?d*e\"f|g\\h/i", "/jobs/mv-a_b_c_d_e_f_g_h_i.buj"},
        {"tab\there\x1f", "/jobs/mv-tab_here_.buj"},
        {"M\xC3\xBCller", "/jobs/mv-M\xC3\xBCller.buj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuTaskName("/jobs/", c.key), c.buj) << c.key;
    // ReTaskName adds the missing separator and uses the .rsj extension.
    EXPECT_EQ(ReTaskName("/jobs", "Work: 2024"), "/jobs/mv-Work_ 2024.rsj");
}

// Excluded files separated by commas become a Filter separated by |. Excluded folders are appended
// to six fixed folder patterns, empty items included, and each pattern gets its own Mask key.
TEST_F(BackupJobTest, ListsBecomeFilterAndMaskKeys) {
    const struct {
        const char* excludedFiles;
        const char* exclude;
        const char* filter;
        const char* dirFilter;
        int count;
    } cases[] = {
        {"", "", "", "*cache*,log*,crash*,calendar-data,backup,datareporting", 6},
        {"a,b", "Junk*", "a|b", "*cache*,log*,crash*,calendar-data,backup,datareporting,Junk*", 7},
        {"x", "Junk*,,Spam", "x",
         "*cache*,log*,crash*,calendar-data,backup,datareporting,Junk*,,Spam", 9},
    };
    for (const auto& c : cases) {
        // Removing the job makes each case start fresh; otherwise a rewrite would keep the surplus
        // masks of the case before.
        std::filesystem::remove(FJob);
        TBackupSettings s = ProfileSettings();
        s.ExcludedFiles = c.excludedFiles;
        TMailvorOptions o;
        o.ExcludedDirs = c.exclude;
        ASSERT_TRUE(Write(s, o));
        auto job = Job();
        EXPECT_EQ(job.ReadString("Dir000", "Filter", "?"), c.filter);
        EXPECT_EQ(job.ReadString("Dir000", "DirFilter", ""), c.dirFilter);
        EXPECT_EQ(job.ReadInteger("DirFilter", "Count", 0), c.count);
        // The section holds Count plus one key per mask, and nothing else.
        EXPECT_EQ(job.ReadSection("DirFilter").size(), static_cast<size_t>(c.count + 1));
        // "Mask00" plus n gives correct key names only for n below 10, which covers these counts.
        for (int n = 0; n < c.count; ++n)
            EXPECT_TRUE(job.ValueExists("DirFilter", "Mask00" + std::to_string(n))) << n;
    }
    // In the last case, Junk* is Mask006, the empty item is Mask007 and Spam is Mask008.
    EXPECT_EQ(Job().ReadString("DirFilter", "Mask007", "?"), "");
    EXPECT_EQ(Job().ReadString("DirFilter", "Mask008", ""), "Spam");
}

// Writes a job with many settings changed from their defaults, checks some raw keys, then reads
// the job back into fresh settings.
TEST_F(BackupJobTest, SettingsComeBackAsTheyWereWritten) {
    TBackupSettings s = ProfileSettings();
    s.TaskNote = "Daily";
    s.DriveId = "Disk?";
    s.Compress = false;
    s.EncryptFiles = true;
    s.CryptMode = 3;
    s.FixPassword = true;
    s.CryptPwd = "s\xE9same";
    s.LogKind = 1;
    s.SyncMode = 1;
    s.UseRecycler = true;
    s.MailMode = mmError;
    s.MailData.SMTP = "smtp.example.org";
    s.MailData.Port = 587;
    s.MailData.Username = "ann";
    s.MailData.Password = "p\xC3\xA4ss";
    s.MailData.Recipients = "ann@example.org,#ops@example.org";
    s.MailData.SecureMode = stRequired;
    s.MailData.LogMode = mmError;
    s.MailData.ZipMode = zmEncrypt;
    s.MailData.CryptKey = "zip";
    s.BackupCalendar = false;
    std::string attachments;
    for (int n = 0; n < 11; ++n)
        attachments += (n ? ",/tmp/a" : "/tmp/a") + std::to_string(n) + (n == 3 ? ",," : "");
    s.MailData.Attachments = attachments;
    ASSERT_TRUE(Write(s));

    auto job = Job();
    EXPECT_EQ(job.ReadString("Global", "Encrypt", ""), "3");
    EXPECT_EQ(job.ReadString("Global", "Compress", ""), "0");
    // LogKind 1 is stored as LogFile 2 and read back as 1.
    EXPECT_EQ(job.ReadString("Global", "LogFile", ""), "2");
    // BackupCalendar false turns off the second folder entry.
    EXPECT_EQ(job.ReadString("Dir001", "Enabled", ""), "0");
    // The password is stored encrypted with the text key.
    EXPECT_EQ(DecryptPasswordText(BuildTextKey(), job.ReadString("Global", "Password", "")),
              "s\xE9same");
    // Empty items are dropped, so the eleventh attachment lands in Attachment10.
    EXPECT_EQ(job.ReadString("Mail", "Attachment10", ""), "/tmp/a10");

    TBackupSettings r;
    ASSERT_TRUE(ReadBackupJob(FJob, r));
    EXPECT_EQ(r.TaskNote, "Daily");
    EXPECT_EQ(r.DriveId, "Disk?");
    EXPECT_FALSE(r.Compress);
    EXPECT_TRUE(r.EncryptFiles);
    EXPECT_EQ(r.CryptMode, 3);
    EXPECT_TRUE(r.FixPassword);
    EXPECT_EQ(r.CryptPwd, s.CryptPwd);
    EXPECT_EQ(r.LogKind, 1);
    EXPECT_EQ(r.SyncMode, 1);
    EXPECT_TRUE(r.UseRecycler);
    EXPECT_EQ(r.MailMode, mmError);
    EXPECT_EQ(r.MailData.Port, 587);
    EXPECT_EQ(r.MailData.Password, s.MailData.Password);
    EXPECT_EQ(r.MailData.SecureMode, stRequired);
    EXPECT_EQ(r.MailData.ZipMode, zmEncrypt);
    EXPECT_EQ(r.MailData.CryptKey, "zip");
    // Eleven attachments are written; ten come back.
    EXPECT_EQ(r.MailData.Attachments, "/tmp/a0,/tmp/a1,/tmp/a2,/tmp/a3,/tmp/a4,/tmp/a5,/tmp/a6,"
                                      "/tmp/a7,/tmp/a8,/tmp/a9");
}

// The engine takes FixPassword=1 at its word: with an empty Password it would encrypt with
// no password at all. Without a fixed password it asks for one, or refuses to run unattended.
TEST_F(BackupJobTest, FixedPasswordIsWrittenOnlyWithAPassword) {
    // With an empty password, FixPassword is written as 0 even when it was set. The stored
    // password always decrypts to what was given.
    const struct {
        bool encrypt;
        bool fixPassword;
        std::string password;
        std::string fixWritten;
    } cases[] = {
        {true, true, "s\xE9same", "1"},
        {true, true, "", "0"},
        {true, false, "", "0"},
        {false, false, "", "0"},
    };
    for (const auto& c : cases) {
        TBackupSettings s = ProfileSettings();
        s.EncryptFiles = c.encrypt;
        s.FixPassword = c.fixPassword;
        s.CryptPwd = c.password;
        ASSERT_TRUE(Write(s));
        auto job = Job();
        EXPECT_EQ(job.ReadString("Global", "FixPassword", ""), c.fixWritten) << c.password;
        EXPECT_EQ(DecryptPasswordText(BuildTextKey(), job.ReadString("Global", "Password", "")),
                  c.password);
    }
}

// No row sets BackupCount, Compress or Port, so they come back as 1, true and 25. A mail mode
// needs both SMTP and recipients, and LogFile 5 is out of range and gives LogKind 0. FixPassword
// and UseRecycler read as set only in the row that also sets Encrypt and SyncMode.
TEST_F(BackupJobTest, ReadingAppliesTheDefaultsAndDependencies) {
    const struct {
        const char* global;
        const char* mail;
        TMailMode sendMode;
        int logKind;
        bool fixPassword;
        bool recycler;
        TZipMode zipMode;
        TMailMode attach;
    } cases[] = {
        // No mail server or no recipients: no mail.
        {"SendMail=1", "Recipients=a@b", mmNone, 0, false, false, zmNo, mmNone},
        {"SendMail=2", "SMTP=h\r\nRecipients=a@b", mmError, 0, false, false, zmNo, mmNone},
        {"LogFile=5\r\nFixPassword=1\r\nUseRecycler=1", "", mmNone, 0, false, false, zmNo, mmNone},
        {"LogFile=0\r\nEncrypt=1\r\nFixPassword=1\r\nSyncMode=1\r\nUseRecycler=1", "", mmNone, 0,
         true, true, zmNo, mmNone},
        // An encrypted log archive without its password is a plain archive.
        {"", "AsZip=2\r\nEncrypt=", mmNone, 0, false, false, zmYes, mmNone},
        // The engine's older key: the log is attached always.
        {"", "SendLog=1\r\nAttachLog=0", mmNone, 0, false, false, zmNo, mmAlways},
        {"", "SendLog=1\r\nAttachLog=2", mmNone, 0, false, false, zmNo, mmError},
    };
    for (const auto& c : cases) {
        // Each row writes the whole job anew.
        WriteBytes(FJob,
                   std::string("[Global]\r\n") + c.global + "\r\n[Mail]\r\n" + c.mail + "\r\n");
        TBackupSettings r;
        ASSERT_TRUE(ReadBackupJob(FJob, r));
        EXPECT_EQ(r.MailMode, c.sendMode) << c.global << " / " << c.mail;
        EXPECT_EQ(r.LogKind, c.logKind) << c.global;
        EXPECT_EQ(r.FixPassword, c.fixPassword) << c.global;
        EXPECT_EQ(r.UseRecycler, c.recycler) << c.global;
        EXPECT_EQ(r.MailData.ZipMode, c.zipMode) << c.mail;
        EXPECT_EQ(r.MailData.LogMode, c.attach) << c.mail;
        EXPECT_EQ(r.BackupCount, 1);
        EXPECT_TRUE(r.Compress);
        EXPECT_EQ(r.MailData.Port, 25);
    }
}

// The old SendLog key with AttachLog 0 reads as attaching always, which is written back as
// AttachLog 1.
TEST_F(BackupJobTest, SendLogIsReplacedWhenTheJobIsSavedAgain) {
    WriteBytes(FJob, "[Mail]\r\nSMTP=h\r\nSendLog=1\r\nAttachLog=0\r\n");
    TBackupSettings s = ProfileSettings();
    ASSERT_TRUE(ReadBackupJob(FJob, s));
    ASSERT_TRUE(Write(s));
    auto job = Job();
    EXPECT_EQ(job.ReadString("Mail", "AttachLog", ""), "1");
    EXPECT_FALSE(job.ValueExists("Mail", "SendLog"));
}

// Reading turns each # into a quote, and writing keeps the quotes.
TEST_F(BackupJobTest, HashesInTheNoteComeBackAsQuotes) {
    WriteBytes(FJob, "[Global]\r\nNote=Backup #1# of the day\r\n");
    TBackupSettings s = ProfileSettings();
    ASSERT_TRUE(ReadBackupJob(FJob, s));
    EXPECT_EQ(s.TaskNote, "Backup \"1\" of the day");
    ASSERT_TRUE(Write(s));
    EXPECT_EQ(Job().ReadString("Global", "Note", ""), "Backup \"1\" of the day");
}

// A missing job returns false and leaves every setting as it was.
TEST_F(BackupJobTest, MissingJobLeavesTheSettings) {
    TBackupSettings s = ProfileSettings();
    s.TaskNote = "kept";
    EXPECT_FALSE(ReadBackupJob(FDir.File("none.buj"), s));
    EXPECT_EQ(s.TaskNote, "kept");
}

TEST_F(BackupJobTest, UnattendedRunTakesTheCommandLineOverrides) {
    TMailvorOptions o;
    o.BuDir = ":Stick:/Mail";
    o.LogMode = 2;
    o.LogDir = "/var/log/tx/";
    TBackupSettings s = ProfileSettings();
    s.EncryptFiles = true; // switched on with no mode yet
    // Unattended, BuDir replaces the destination and LogMode 2 gives LogFile 2. LogDir plus
    // %taskname%.log becomes LogName, and encryption without a mode is written as mode 1.
    ASSERT_TRUE(Write(s, o, true));
    EXPECT_EQ(Job().ReadString("Global", "Destination", ""), ":Stick:/Mail");
    EXPECT_EQ(Job().ReadString("Global", "LogFile", ""), "2");
    EXPECT_EQ(Job().ReadString("Global", "LogName", ""), "/var/log/tx/%taskname%.log");
    EXPECT_EQ(Job().ReadString("Global", "Encrypt", ""), "1");

    // An interactive run of the same process writes the window's folder and log kind.
    ASSERT_TRUE(Write(s, o, false));
    // In an interactive run the settings' destination and log kind win, while LogName still comes
    // from LogDir.
    EXPECT_EQ(Job().ReadString("Global", "Destination", ""), "/media/backup/Mail %date%");
    EXPECT_EQ(Job().ReadString("Global", "LogFile", ""), "1");
    EXPECT_EQ(Job().ReadString("Global", "LogName", ""), "/var/log/tx/%taskname%.log");

    // LogMode -1 means unset, so even an unattended run keeps the settings' log kind.
    o.LogMode = -1;
    ASSERT_TRUE(Write(s, o, true));
    EXPECT_EQ(Job().ReadString("Global", "LogFile", ""), "1");
}

TEST_F(BackupJobTest, JobThatCannotBeSavedIsReported) {
    std::string missingFolder = FDir.File("no/such/folder/mv-x.buj");
    // The job's folder does not exist: the result is one error and no file.
    EXPECT_FALSE(WriteBackupJob(missingFolder, ProfileSettings(), {}, false, FPrompts));
    ASSERT_EQ(FPrompts.Errors.size(), 1u);
    EXPECT_EQ(FPrompts.Errors[0], "Error saving task \"" + missingFolder + "\"!");
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

// A job that cannot be read would lose the entries it holds: it is left alone.
TEST_F(BackupJobTest, JobThatCannotBeReadIsLeftAlone) {
    test::RunUnprivileged([&] {
        const std::string old = "[Global]\r\nZipArchive=1\r\n";
        WriteBytes(FJob, old);
        ::chmod(FJob.c_str(), 0200);
        // Mode 0200 allows writing but not reading, so the writer refuses rather than replace the
        // job and lose ZipArchive.
        EXPECT_FALSE(Write(ProfileSettings()));
        ::chmod(FJob.c_str(), 0600);
        // The mode was put back first, so the old bytes can be read.
        EXPECT_EQ(ReadBytes(FJob), old);
        EXPECT_EQ(FPrompts.Errors.size(), 1u);
    });
}

} // namespace
} // namespace tx
