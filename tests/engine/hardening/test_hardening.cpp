// The engine against careless and hostile jobs: filters that cannot be used, job files
// beyond the store's limits, a run counter at its end, a destination inside its own
// source, a source at the file system's root, and the modes of job files and logs.

#include "engine/SourceScan.h"
#include "tests/engine/EngineFixture.h"

#include <array>
#include <dirent.h>
#include <sys/vfs.h>

namespace tx::test {
namespace {

class Hardening : public EngineTest {
protected:
    // A small tree; the job stores plain copies.
    void MakeSmallProfile() {
        WriteFile(Profile() + "/prefs.js", "user_pref(\"a\", 1);\n", 0600);
        WriteFile(Profile() + "/Mail/Inbox", MailText(20000, 1));
        WriteFile(Profile() + "/Mail/sub/Drafts", MailText(3000, 2));
    }
    void WritePlainJob(std::map<std::string, std::string> keys = {}) {
        keys.emplace("Compress", "0");
        keys.emplace("CompressAsZip", "0");
        WriteBackupJob(keys);
    }
    void SetJobKey(const std::string& section, const std::string& key, const std::string& value) {
        auto ini = TUnicodeIniFile::CreateForWrite(JobFile());
        ini.WriteString(section, key, value);
        ini.UpdateFile();
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    std::string LogFile() const { return home.Below(".config/Tresorix6/mv-test.log"); }
};

struct BadJob {
    const char* name;
    std::vector<std::array<const char*, 3>> keys; // section, key, value
    const char* logged;
};

class InvalidJobs : public Hardening, public ::testing::WithParamInterface<BadJob> {};

// A filter that cannot be used would let every file through: the job is refused before
// anything is written, with the reason in the log.
TEST_P(InvalidJobs, AreRefusedBeforeAnythingIsWritten) {
    MakeSmallProfile();
    WritePlainJob();
    for (const auto& [section, key, value] : GetParam().keys)
        SetJobKey(section, key, value);
    EXPECT_EQ(Engine(Quote(JobFile())), 6) << lastOutput;
    EXPECT_NE(LogText().find("Invalid task configuration: "), std::string::npos) << LogText();
    EXPECT_NE(LogText().find(GetParam().logged), std::string::npos) << LogText();
    EXPECT_FALSE(fs::exists(Dest()));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, InvalidJobs,
    ::testing::Values(
        BadJob{"regex_file_filter",
               {{"Dir000", "Regular", "1"},
                {"Dir000", "FilterMode", "1"},
                {"Dir000", "Filter", "(Inbox"}},
               "Illegal regular expression \"(Inbox\": missing closing parenthesis at offset 6"},
        BadJob{"regex_folder_filter",
               {{"Dir000", "DirFilter", "#Mail[a"}},
               "Illegal regular expression \"Mail[a\": missing terminating ] for character "
               "class at offset 6"},
        BadJob{"mask",
               {{"Dir000", "FilterMode", "1"}, {"Dir000", "Filter", "[abc"}},
               "Illegal mask \"[abc\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A job file beyond the store's limits is refused with the reason and left as it was.
TEST_F(Hardening, JobWithTooManySectionsIsRefusedAndKept) {
    MakeSmallProfile();
    std::string text = "[Global]\nDestination=" + Dest() +
                       "\nDirCount=1\n[Dir000]\nSource=" + Profile() + "\nBackupMode=1\n";
    for (size_t i = 0; i <= kIniMaxSections; ++i)
        text += "[S" + std::to_string(i) + "]\n";
    fs::create_directories(home.Below("jobs"));
    { std::ofstream(JobFile(), std::ios::binary) << text; }
    EXPECT_EQ(Engine(Quote(JobFile())), 6) << lastOutput;
    EXPECT_NE(lastOutput.find("Invalid task configuration: The file holds more than 100000 "
                              "sections"),
              std::string::npos)
        << lastOutput;
    std::ifstream in(JobFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_FALSE(fs::exists(Dest()));
}

// The run counter stays at its end instead of overflowing.
TEST_F(Hardening, RunCounterStopsAtItsEnd) {
    MakeSmallProfile();
    WritePlainJob({{"BackupCount", "2147483647"}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(TUnicodeIniFile::CreateForRead(JobFile()).ReadString("Global", "BackupCount", ""),
              "2147483647");
    EXPECT_EQ(Tree(StoredProfile(Dest())), Tree(Profile()));
}

// A destination inside its own source is left out of the scan, so runs never copy earlier
// backups into the new one.
TEST_F(Hardening, DestinationInsideTheSourceIsLeftOut) {
    MakeSmallProfile();
    std::string dest = Profile() + "/Saved";
    WritePlainJob({{"Destination", dest}});
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_FALSE(fs::exists(StoredProfile(dest) + "/Saved"));
    EXPECT_EQ(Tree(StoredProfile(dest)).size(), 3u);
    EXPECT_NE(LogText().find("Left out \"" + dest + "\": the backup's destination"),
              std::string::npos)
        << LogText();
}

// Job files hold passwords and logs name every file: both are their owner's alone, also
// when they were readable by others before.
TEST_F(Hardening, JobAndLogAreLeftToTheirOwner) {
    MakeSmallProfile();
    WritePlainJob();
    ::umask(022);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(ModeOf(JobFile()), 0600u);
    EXPECT_EQ(ModeOf(LogFile()), 0600u);
    ::chmod(JobFile().c_str(), 0644);
    ::chmod(LogFile().c_str(), 0644);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(ModeOf(JobFile()), 0600u);
    EXPECT_EQ(ModeOf(LogFile()), 0600u);
}

// A link planted at the log's name is replaced by the log, never appended through.
TEST_F(Hardening, LinkAtTheLogNameIsNotWrittenThrough) {
    MakeSmallProfile();
    WritePlainJob();
    const std::string victim = home.Below("victim.txt");
    WriteFile(victim, "keep me\n");
    fs::create_directories(fs::path(LogFile()).parent_path());
    fs::create_symlink(victim, LogFile());
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    EXPECT_EQ(Tree(home.Below(""))["victim.txt"].Data, "keep me\n");
    EXPECT_FALSE(fs::is_symlink(LogFile()));
    EXPECT_NE(LogText().find("Tresorix -"), std::string::npos);
}

size_t EntriesOfRoot() {
    size_t count = 0;
    DIR* dir = ::opendir("/");
    while (dir != nullptr && ::readdir(dir) != nullptr)
        ++count;
    if (dir != nullptr)
        ::closedir(dir);
    return count;
}

// A source at the root does not enter the kernel's file systems and joins its paths with
// one delimiter. Only the root's own entries are looked at (the walk stops after them).
TEST(RootSource, LeavesOutSystemFileSystems) {
    TSourceSpec source;
    source.Source = "/";
    source.BackupMode = 1;
    size_t calls = 0, entries = EntriesOfRoot();
    TSourceListing listing = ScanSource(source, {}, {}, [&] { return ++calls > entries; });
    auto skipped = [&](const std::string& dir) {
        std::string note = "Left out \"" + dir + "\": a system file system";
        return std::find(listing.Skipped.begin(), listing.Skipped.end(), note) !=
               listing.Skipped.end();
    };
    EXPECT_TRUE(skipped("/proc"));
    struct statfs fs {};
    if (::statfs("/sys", &fs) == 0 && fs.f_type == 0x62656572) {
        EXPECT_TRUE(skipped("/sys"));
    }
    for (const auto& dir : listing.Dirs)
        EXPECT_NE(dir, "proc/");
    for (const auto& text : listing.Skipped)
        EXPECT_EQ(text.find("//"), std::string::npos) << text;
    for (const auto& text : listing.Errors)
        EXPECT_EQ(text.find("//"), std::string::npos) << text;
}

} // namespace
} // namespace tx::test
