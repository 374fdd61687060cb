#pragma once
// Runs the real engine program on a profile-shaped tree: a temporary home (settings and
// logs), a source tree like a mail profile, jobs written as the mail program writes them,
// and comparisons of restored trees with their source (bytes, times, permissions).

#include "foundation/IniFileUtils.h"
#include "tests/common/TempHome.h"
#include "tests/formats/PeerTools.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tx::test {

namespace fs = std::filesystem;

// Text that compresses like mail: repeated headers and varied words.
inline std::string MailText(size_t bytes, unsigned seed) {
    static const char* words[] = {"Subject:", "Re:", "backup", "tomorrow", "meeting", "the",
                                  "report", "Received:", "from", "mail.example.org", "and",
                                  "quarterly", "numbers", "attached", "regards", "\n"};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < bytes)
        text += std::string(words[rng() % 16]) + ' ';
    text.resize(bytes);
    return text;
}

// Bytes that do not compress, like a photo.
inline std::string NoiseBytes(size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = static_cast<char>(rng());
    return data;
}

struct TreeFile {
    std::string Rel;
    std::string Data;
    mode_t Mode = 0644;
};

class EngineTest : public ::testing::Test {
protected:
    std::string Profile() const { return home.Below("profile"); }
    std::string Dest() const { return home.Below("backup"); }
    std::string JobFile(const std::string& name = "mv-test.buj") const {
        return home.Below("jobs/" + name);
    }

    // A tree with the shape of a mail profile; the files that a mail job leaves out are
    // listed in Excluded().
    void MakeProfile() {
        std::vector<TreeFile> files = {
            {"prefs.js", "user_pref(\"mail.x\", 1);\n", 0600},
            {"Mail/Local Folders/Inbox", MailText(3 << 20, 1)},
            {"Mail/Local Folders/Inbox.msf", MailText(40000, 2)},
            {"ImapMail/imap.example.org/INBOX", MailText(1 << 20, 3)},
            {"calendar-data/local.sqlite", MailText(70000, 4)},
            {"photo.jpg", NoiseBytes(200000, 6)},
            {"run.sh", "#!/bin/sh\n", 0755},
            {"parent.lock", "", 0644},
            {"global-messages-db.sqlite", MailText(9000, 5)},
            {"places.sqlite-wal", "wal", 0644},
            {"cache2/entries/A1", "cached", 0644},
        };
        for (int i = 0; i < 120; ++i)
            files.push_back({"extensions/ext" + std::to_string(i) + ".json",
                             MailText(100 + i * 37, 10 + i)});
        for (const auto& f : files)
            WriteFile(Profile() + "/" + f.Rel, f.Data, f.Mode);
        fs::create_directories(Profile() + "/Mail/Empty Folder");
    }
    static std::vector<std::string> Excluded() {
        return {"parent.lock", "global-messages-db.sqlite", "places.sqlite-wal",
                "cache2/entries/A1"};
    }

    static void WriteFile(const std::string& path, const std::string& data, mode_t mode = 0644) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << data;
        ::chmod(path.c_str(), mode);
        struct timespec times[2] = {{1700000000, 0}, {1700000000 + (long)data.size() % 9999, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    // A backup job as the mail program writes it, with extra keys of the test's choosing.
    void WriteBackupJob(const std::map<std::string, std::string>& global = {},
                        const std::string& job = "mv-test.buj") {
        fs::create_directories(home.Below("jobs"));
        auto ini = TUnicodeIniFile::CreateForWrite(JobFile(job), true);
        ini.WriteProgramInfo("Program", "Tresorix");
        const std::pair<const char*, std::string> keys[] = {
            {"FtpBackup", "0"}, {"Destination", Dest()}, {"Note", "#Thunderbird mail backup#"},
            {"DriveId", "Drv?"}, {"SendMail", "0"}, {"Compress", "1"}, {"CompressAsZip", "1"},
            {"NoCompTypes", "7z,gz,jpg,zip"}, {"Encrypt", "0"}, {"FixPassword", "0"},
            {"LogFile", "2"}, {"LogName", "%taskname%.log"}, {"Timespan", "2"},
            {"IgnoreDst", "1"}, {"DestMode", "0"}, {"SyncMode", "0"}, {"EmptyDirs", "1"},
            {"DirCount", "2"}};
        for (const auto& [key, value] : keys)
            ini.WriteString("Global", key, value);
        for (const auto& [key, value] : global)
            ini.WriteString("Global", key, value);
        const char* masks[] = {"*cache*", "log*", "crash*", "calendar-data", "backup",
                               "datareporting"};
        for (int i = 0; i < 6; ++i)
            ini.WriteString("DirFilter", "Mask00" + std::to_string(i), masks[i]);
        ini.WriteInteger("DirFilter", "Count", 6);
        ini.WriteString("Dir000", "Enabled", "1");
        ini.WriteString("Dir000", "Source", Profile());
        ini.WriteString("Dir000", "FilterMode", "2");
        ini.WriteString("Dir000", "Filter", "parent.lock|global-messages-db.sqlite");
        ini.WriteString("Dir000", "BackupMode", "1");
        ini.WriteString("Dir000", "Exclude", "SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK");
        ini.WriteString("Dir000", "DirFilter",
                        "*cache*,log*,crash*,calendar-data,backup,datareporting");
        ini.WriteString("Dir001", "Enabled", "1");
        ini.WriteString("Dir001", "Source", Profile() + "/calendar-data");
        ini.WriteString("Dir001", "BackupMode", "1");
        ini.WriteString("Dir001", "DirFilter", "backup");
        ini.UpdateFile();
    }

    void WriteRestoreJob(const std::string& source, const std::string& dest, int unCompress,
                         const std::string& passwordText = {}, int zipArchive = 0) {
        auto ini = TUnicodeIniFile::CreateForWrite(JobFile("mv-test.rsj"), true);
        ini.WriteString("Restore", "Source", source);
        ini.WriteString("Restore", "DestDir", dest);
        ini.WriteInteger("Restore", "UnCompress", unCompress);
        ini.WriteString("Restore", "Password", passwordText);
        ini.WriteInteger("Restore", "LogFile", 2);
        ini.WriteString("Restore", "LogName", "%taskname%.log");
        if (zipArchive != 0)
            ini.WriteInteger("Restore", "ZipArchive", zipArchive);
        ini.UpdateFile();
    }

    // Runs the engine with the arguments; returns its exit code.
    int Engine(const std::string& args, const std::string& prefix = {}) {
        std::string out;
        int rc = Shell(prefix + Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + args +
                           " 2>&1",
                       &out);
        lastOutput = out;
        return rc;
    }

    std::string LogText(const std::string& job = "mv-test") const {
        std::ifstream in(home.Below(".config/Tresorix6/" + job + ".log"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The profile's folder inside a backup with the drive folder layout.
    std::string StoredProfile(const std::string& root) const { return root + "/Drv" + Profile(); }

    // Every file below root, relative, with its contents, mode and modification time.
    struct Entry {
        std::string Data;
        mode_t Mode;
        time_t MTime;
        bool operator==(const Entry&) const = default;
    };
    static std::map<std::string, Entry> Tree(const std::string& root) {
        std::map<std::string, Entry> tree;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file())
                continue;
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            std::ifstream in(e.path(), std::ios::binary);
            std::string data((std::istreambuf_iterator<char>(in)), {});
            tree[fs::relative(e.path(), root).string()] = {data, st.st_mode & 07777,
                                                           st.st_mtim.tv_sec};
        }
        return tree;
    }

    // The source tree as a backup should hold it: without the files the job leaves out.
    std::map<std::string, Entry> ExpectedTree() const {
        auto tree = Tree(Profile());
        for (const auto& rel : Excluded())
            tree.erase(rel);
        return tree;
    }

    TempHome home;
    std::string lastOutput;
};

// A destination of 1 MiB while the object lives: a tmpfs mounted on the folder where the
// test may mount one, otherwise a limit on the size of the files written by a command run
// with Prefix() before it. Writes beyond it fail as on a full disk.
class TOneMiBDestination {
public:
    explicit TOneMiBDestination(std::string folder) : FFolder(std::move(folder)) {
        fs::create_directories(FFolder);
        FMounted = ::geteuid() == 0 &&
                   ::mount("tmpfs", FFolder.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~TOneMiBDestination() {
        if (FMounted)
            ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    TOneMiBDestination(const TOneMiBDestination&) = delete;
    TOneMiBDestination& operator=(const TOneMiBDestination&) = delete;

    bool Mounted() const { return FMounted; }
    std::string Prefix() const { return FMounted ? "" : "trap '' XFSZ; ulimit -f 1024; "; }

private:
    std::string FFolder;
    bool FMounted = false;
};

} // namespace tx::test
