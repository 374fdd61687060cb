// Restores from folders inside zip archives whose entries are extracted in batches on two
// threads: the log, the counters and the files must come out as when every entry is
// extracted alone (as it is from a split archive), a damaged entry fails in its place,
// a stop in the middle of a batch leaves only complete files, and encrypted entries go
// into batches once a password has opened one.
#include "formats/zip/TZipWrite.h"
#include "restore/run/RestoreRun.h"
#include "tests/restore/run/RunFixture.h"

#include <filesystem>

namespace tx {
namespace {

using namespace Test;
namespace fs = std::filesystem;

constexpr uint32_t kDosTime = 0x58210000;
constexpr int64_t kNewer = 1900000000; // later than every entry
constexpr char kDamaged[] = "bytes of the entry that gets damaged";

struct Entry {
    std::string Name, Data;
    std::string Password; // empty: the archive's
};

std::string Data(int n) {
    std::string data;
    for (int i = 0; i < 40 + n * 7; ++i)
        data += "entry " + std::to_string(n) + " line " + std::to_string(i) + "\n";
    return data;
}

std::vector<Entry> NumberedEntries(int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"d/f" + std::to_string(i) + ".txt", Data(i), {}});
    return entries;
}

// Every file below dir whose name marks it as a temporary file of a restore.
std::vector<std::string> PartFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find("txpart") != std::string::npos)
            found.push_back(e.path().string());
    return found;
}

class ZipBatch : public ::testing::Test {
protected:
    void SetUp() override { umask(022); }

    // Writes the archive (split into 64 KiB segments with split), the entry holding
    // kDamaged stored as it is and then damaged.
    std::string WriteArchive(const std::vector<Entry>& entries, const std::string& password = {},
                             bool split = false) {
        fs::remove_all(t_.Path("arch"));
        fs::create_directories(t_.Path("arch"));
        std::string path = t_.Path("arch/b.zip");
        {
            TZipWrite zip(path, password, 3, false, split ? 65536 : 0);
            for (const Entry& e : entries) {
                if (!e.Password.empty())
                    zip.InitEncryption(e.Password, 3);
                TZipEntryOptions options;
                options.DosTime = kDosTime;
                options.Compress = e.Data.find(kDamaged) == std::string::npos;
                zip.AddBytes(e.Name, e.Data, options);
                if (!e.Password.empty())
                    zip.InitEncryption(password, 3);
            }
            zip.Close();
        }
        for (const auto& f : fs::directory_iterator(t_.Path("arch"))) {
            std::string bytes = TempTree::Read(f.path().string());
            size_t at = bytes.find(kDamaged);
            if (at != std::string::npos) {
                bytes[at] ^= 0x20;
                t_.Write("arch/" + f.path().filename().string(), bytes);
            }
        }
        return path;
    }

    // The log without its time stamp line.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (const std::string& line : run_->LogList())
            if (line.find("==> ") == std::string::npos)
                lines.push_back(line);
        return lines;
    }

    void NewRun() {
        prompts_ = std::make_unique<ScriptedPrompts>();
        run_ = std::make_unique<TRestoreRun>(*prompts_, "Restore", "TxRestore");
    }

    TempTree t_;
    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<TRestoreRun> run_;
};

TEST_F(ZipBatch, LogCountersAndFilesAsWhenEveryEntryGoesAlone) {
    // Around a damaged entry that would replace a file of the user: a missing name, a
    // name asked for twice, a name leaving the target, an entry older than the file it
    // would replace, and more entries than one batch takes.
    std::vector<Entry> entries = NumberedEntries(80);
    entries.insert(entries.begin() + 10, {"d/bad.txt", std::string(kDamaged) + Data(3), {}});
    entries.insert(entries.begin() + 20, {"d/old.txt", "older than the user's", {}});
    entries.push_back({"d/../out.txt", "outside", {}});
    std::vector<std::string> names;
    for (const Entry& e : entries)
        names.push_back(e.Name.substr(2));
    names.insert(names.begin() + 5, "gone.txt");
    names.insert(names.begin() + 15, "f2.txt");
    std::vector<std::string> logs[2];
    for (bool split : {true, false}) {
        std::string archive = WriteArchive(entries, {}, split);
        fs::remove_all(t_.Path("target"));
        t_.Write("target/d/bad.txt", "the user's file", 1000000000);
        t_.Write("target/d/old.txt", "the user's newer file", kNewer);
        NewRun();
        run_->Options.Overwrite.Mode = omOlder;
        run_->RunSelectedFiles(archive + "/d", names, t_.Path("target"));
        logs[split ? 0 : 1] = Log();
        SCOPED_TRACE(split ? "split" : "batched");
        EXPECT_EQ(TempTree::Read(t_.Path("target/d/bad.txt")), "the user's file");
        EXPECT_EQ(TempTree::Read(t_.Path("target/d/old.txt")), "the user's newer file");
        EXPECT_FALSE(fs::exists(t_.Path("out.txt")));
        EXPECT_EQ(PartFiles(t_.Path("target")), std::vector<std::string>{});
        for (const Entry& e : entries) {
            if (e.Name.starts_with("d/f")) {
                EXPECT_EQ(TempTree::Read(t_.Path("target/" + e.Name)), e.Data) << e.Name;
            }
        }
        EXPECT_EQ(run_->ErrorCount(), 4u);
        EXPECT_EQ(prompts_->DetailText, "80 files copied - 4 errors");
        EXPECT_EQ(run_->ErrorList()[2], "Error restoring file: " + archive + ":d/bad.txt");
    }
    EXPECT_EQ(logs[1], logs[0]);
    auto bad = std::find(logs[1].begin(), logs[1].end(),
                         "  ->  Restore: d/bad.txt to " + t_.Path("target") + "/");
    ASSERT_NE(bad, logs[1].end());
    ASSERT_NE(bad + 1, logs[1].end());
    EXPECT_TRUE(bad[1].starts_with("  *** ")) << bad[1];
}

TEST_F(ZipBatch, ZipModeLogAndFilesAsWhenEveryEntryGoesAlone) {
    std::vector<Entry> entries = NumberedEntries(90);
    entries.insert(entries.begin() + 30, {"d/bad.txt", std::string(kDamaged) + Data(5), {}});
    std::vector<std::string> logs[2];
    for (bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "batched");
        std::string archive = WriteArchive(entries, {}, split);
        fs::remove_all(t_.Path("target"));
        t_.Write("target/d/bad.txt", "the user's file", 1000000000);
        NewRun();
        run_->Options.Overwrite.Mode = omOlder;
        TFileTransferList list;
        ASSERT_TRUE(run_->ScanZipArchive(archive, list));
        run_->RunZipArchive(list, t_.Path("target"));
        logs[split ? 0 : 1] = Log();
        EXPECT_EQ(TempTree::Read(t_.Path("target/d/bad.txt")), "the user's file");
        EXPECT_EQ(PartFiles(t_.Path("target")), std::vector<std::string>{});
        for (const Entry& e : entries) {
            if (e.Name != "d/bad.txt") {
                EXPECT_EQ(TempTree::Read(t_.Path("target/" + e.Name)), e.Data) << e.Name;
            }
        }
        EXPECT_EQ(prompts_->DetailText, "90 files copied - 1 errors");
    }
    EXPECT_EQ(logs[1], logs[0]);
}

TEST_F(ZipBatch, StopInTheMiddleOfABatchLeavesOnlyCompleteCountedFiles) {
    std::vector<Entry> entries = NumberedEntries(150);
    std::string archive = WriteArchive(entries);
    NewRun();
    bool stopped = false;
    prompts_->OnProgress = [&](int percent) {
        if (percent >= 25 && !stopped) {
            stopped = true;
            run_->Stop();
        }
    };
    run_->RunWholeDirectory(archive + "/d", t_.Path("target"));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(PartFiles(t_.Path("target")), std::vector<std::string>{});
    unsigned present = 0;
    for (const Entry& e : entries)
        if (fs::exists(t_.Path("target/" + e.Name))) {
            ++present;
            EXPECT_EQ(TempTree::Read(t_.Path("target/" + e.Name)), e.Data) << e.Name;
        }
    // Where the stop lands depends on the threads' pace: anywhere before the end.
    EXPECT_LT(present, entries.size());
    EXPECT_TRUE(Contains(Log(), std::to_string(present) + " of 150 files restored"));
}

TEST_F(ZipBatch, EncryptedEntriesGoInBatchesOnceThePasswordOpenedOne) {
    std::vector<Entry> entries = NumberedEntries(100);
    entries[70].Password = "another password";
    std::string archive = WriteArchive(entries, kPassword);
    NewRun();
    // The entries after the one of another password in its batch were opened with the
    // batch's password already: that password is not asked for again.
    prompts_->Passwords = {{paOk, "wrong"}, {paOk, kPassword}, {paOk, "another password"}};
    run_->RunWholeDirectory(archive + "/d", t_.Path("target"));
    for (const Entry& e : entries) {
        EXPECT_EQ(TempTree::Read(t_.Path("target/" + e.Name)), e.Data) << e.Name;
    }
    EXPECT_EQ(run_->ErrorCount(), 0u);
    EXPECT_EQ(prompts_->Infos, std::vector<std::string>{"100 of 100 files restored"});
    ASSERT_EQ(prompts_->PasswordPrompts.size(), 3u);
    EXPECT_NE(prompts_->PasswordPrompts[0].find("requires a password"), std::string::npos);
    EXPECT_NE(prompts_->PasswordPrompts[1].find("d/f0.txt"), std::string::npos);
    EXPECT_NE(prompts_->PasswordPrompts[2].find("d/f70.txt"), std::string::npos);
    EXPECT_EQ(PartFiles(t_.Path("target")), std::vector<std::string>{});
}

} // namespace
} // namespace tx
