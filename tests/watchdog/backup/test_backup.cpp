// The backup thread: stored names, version rotation, copies checked by the peer tools, and
// files that cannot be copied.

#include "tests/common/Unprivileged.h"
#include "tests/formats/PeerTools.h"
#include "tests/watchdog/WatchdogFixture.h"
#include "watchdog/BackupThread.h"
#include "watchdog/VersionRotation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>

namespace tx {
namespace {

using test::MakeFolder;
using test::Quote;
using test::ReadBytes;
using test::Shell;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Every file of a folder with its content.
std::map<std::string, std::string> Listing(const std::string& folder) {
    // Keys are paths relative to the folder and values are whole file contents, so two trees
    // compare as one map; only regular files count, so an empty folder left behind goes unseen.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path().string());
    return files;
}

// The rows show the rule: ".bak-<i>" goes before the file name's last extension and the suffix is
// appended after it, so "/d/a.tar.gz", 3, ".zip" gives "/d/a.tar.bak-3.gz.zip"; a name with no dot
// of its own, such as "noext" under "/d.x", or one starting with a dot, such as ".profile", takes
// the tag at its end.
TEST(VersionName, FormsOfTheName) {
    const std::vector<std::tuple<std::string, int, std::string, std::string>> rows = {
        {"/d/report.txt", 2, ".gz", "/d/report.bak-2.txt.gz"},
        {"/d/report.txt", 1, "", "/d/report.bak-1.txt"},
        {"/d/a.tar.gz", 3, ".zip", "/d/a.tar.bak-3.gz.zip"},
        {"/d/Makefile", 1, "", "/d/Makefile.bak-1"},
        {"/d/.profile", 2, ".gz", "/d/.profile.bak-2.gz"},
        {"/d.x/noext", 1, "", "/d.x/noext.bak-1"},
    };
    // The streamed name, index and suffix tell which row failed.
    for (const auto& [plain, i, suffix, expected] : rows)
        EXPECT_EQ(VersionName(plain, i, suffix), expected) << plain << " " << i << suffix;
}

// A file layer whose removals fail for the names given.
class StuckVersions : public TFileLayer {
public:
    // Stuck names are matched by file name alone, not by full path.
    explicit StuckVersions(std::set<std::string> stuck) : FStuck(std::move(stuck)) {}
    // A stuck name reports EPERM instead of being removed; every other name goes to the base
    // layer.
    int Remove(const std::string& path) override {
        return FStuck.contains(fs::path(path).filename().string()) ? EPERM
                                                                   : TFileLayer::Remove(path);
    }
    // Renames are refused by their source name, so a stuck file can be neither removed nor moved
    // away, which pins it in its slot.
    int Rename(const std::string& from, const std::string& to) override {
        return FStuck.contains(fs::path(from).filename().string()) ? EPERM
                                                                   : TFileLayer::Rename(from, to);
    }

private:
    std::set<std::string> FStuck;
};

struct RotationCase {
    const char* name;
    std::string plain;
    std::string suffix;
    // How many ".bak-N" versions are kept beside the current copy; 0 only replaces the copy.
    int retain;
    std::map<std::string, std::string> before; // besides the new copy "new.tmp"
    std::set<std::string> stuck;
    std::map<std::string, std::string> after;
    // Expected TReplaceResult.Renamed: how many existing files moved up one slot, e.g. 2 in Keep2
    // for r.txt.gz to bak-1 and bak-1 to bak-2.
    int renamed;
};

// Keep3WithGap shows a missing version does not stop the shift: "r" goes to bak-1 and bak-2 to
// bak-3, so Renamed is 2. With slot 2 stuck, v1 is dropped and v0 still moves; with slot 1 stuck,
// v0 cannot move and the new copy overwrites it, so Renamed is 0.
const std::vector<RotationCase> kRotations = {
    {"FirstCopy", "r.txt", "", 2, {}, {}, {{"r.txt", "new"}}, 0},
    {"Keep0Replaces",
     "r.txt",
     "",
     0,
     {{"r.txt", "v0"}, {"r.bak-1.txt", "v1"}},
     {},
     {{"r.txt", "new"}, {"r.bak-1.txt", "v1"}},
     0},
    {"Keep1",
     "r.txt",
     "",
     1,
     {{"r.txt", "v0"}, {"r.bak-1.txt", "v1"}},
     {},
     {{"r.txt", "new"}, {"r.bak-1.txt", "v0"}},
     1},
    {"Keep2",
     "r.txt",
     ".gz",
     2,
     {{"r.txt.gz", "v0"}, {"r.bak-1.txt.gz", "v1"}},
     {},
     {{"r.txt.gz", "new"}, {"r.bak-1.txt.gz", "v0"}, {"r.bak-2.txt.gz", "v1"}},
     2},
    {"Keep3Full",
     "r",
     ".zip",
     3,
     {{"r.zip", "v0"}, {"r.bak-1.zip", "v1"}, {"r.bak-2.zip", "v2"}, {"r.bak-3.zip", "v3"}},
     {},
     {{"r.zip", "new"}, {"r.bak-1.zip", "v0"}, {"r.bak-2.zip", "v1"}, {"r.bak-3.zip", "v2"}},
     3},
    {"Keep3WithGap",
     "r",
     "",
     3,
     {{"r", "v0"}, {"r.bak-2", "v2"}},
     {},
     {{"r", "new"}, {"r.bak-1", "v0"}, {"r.bak-3", "v2"}},
     2},
    {"LowerRetainLeavesOlderVersions",
     "r.txt",
     "",
     1,
     {{"r.txt", "v0"}, {"r.bak-1.txt", "v1"}, {"r.bak-2.txt", "v2"}},
     {},
     {{"r.txt", "new"}, {"r.bak-1.txt", "v0"}, {"r.bak-2.txt", "v2"}},
     1},
    {"StuckVersion2KeepsVersion1Moving",
     "r.txt",
     "",
     2,
     {{"r.txt", "v0"}, {"r.bak-1.txt", "v1"}, {"r.bak-2.txt", "v2"}},
     {"r.bak-2.txt"},
     {{"r.txt", "new"}, {"r.bak-1.txt", "v0"}, {"r.bak-2.txt", "v2"}},
     1},
    {"StuckVersion1ReplacesTheCopy",
     "r.txt",
     "",
     2,
     {{"r.txt", "v0"}, {"r.bak-1.txt", "v1"}},
     {"r.bak-1.txt"},
     {{"r.txt", "new"}, {"r.bak-1.txt", "v1"}},
     0},
};

class Rotation : public testing::TestWithParam<RotationCase> {};

// Listing must equal 'after' exactly, so "new.tmp" must be gone once a replace succeeds.
TEST_P(Rotation, KeepsTheVersions) {
    const RotationCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, content] : c.before)
        WriteBytes(dir.File(name), content);
    WriteBytes(dir.File("new.tmp"), "new");
    // The layer is passed to ReplaceWithVersions, so its refusals decide which files stay in
    // place.
    StuckVersions layer(c.stuck);
    const TReplaceResult result =
        ReplaceWithVersions(dir.File(c.plain), c.suffix, dir.File("new.tmp"), c.retain, layer);
    // A stuck version is not an error: each table case, stuck ones too, expects Error 0.
    EXPECT_EQ(result.Error, 0);
    EXPECT_EQ(result.Renamed, c.renamed);
    EXPECT_EQ(Listing(dir.Path().string()), c.after);
}

// Each case's name becomes the test name, e.g. Table/Rotation.Keep2/Keep2.
INSTANTIATE_TEST_SUITE_P(Table, Rotation, testing::ValuesIn(kRotations),
                         [](const auto& info) { return std::string(info.param.name); });

// When the new copy itself cannot be renamed, an error comes back and both the old copy and the
// temporary file are left as they were.
TEST(Rotation, CopyThatCannotBeReplacedKeepsTheTemporaryFileAndTheOldCopy) {
    TempDir dir;
    WriteBytes(dir.File("r.txt"), "v0");
    WriteBytes(dir.File("new.tmp"), "new");
    StuckVersions layer({"new.tmp"});
    const TReplaceResult result =
        ReplaceWithVersions(dir.File("r.txt"), "", dir.File("new.tmp"), 0, layer);
    EXPECT_NE(result.Error, 0);
    EXPECT_EQ(Listing(dir.Path().string()),
              (std::map<std::string, std::string>{{"r.txt", "v0"}, {"new.tmp", "new"}}));
}

class BackupThreadTest : public testing::Test {
protected:
    // Both folders exist before each test, so Run never has to create them.
    BackupThreadTest() {
        MakeFolder(Source());
        MakeFolder(Dest());
    }
    std::string Source() const { return FDir.File("src"); }
    // Dest ends with a slash, so Stored can append "Drv" directly after it.
    std::string Dest() const { return FDir.File("dst") + "/"; }
    // Runs one backup thread over the names and returns its log lines.
    std::vector<std::string> Run(std::vector<std::string> names, int compress = 0, int retain = 0,
                                 const std::string& noComp = "jpg,zip") {
        std::vector<std::string> lines;
        // The log callback is guarded by a mutex, so lines from a thread other than the test's are
        // appended one at a time.
        std::mutex mutex;
        {
            // The thread object lives only in this block, and lines is returned after its
            // destructor has run. Id 3 shows in the log as " - 03: ".
            TBackupThread thread(
                {.Id = 3,
                 .Dest = Dest(),
                 .Base = Source(),
                 .Drv = "Drv?",
                 .NoComp = noComp,
                 .Compress = compress,
                 .Retain = retain},
                std::move(names),
                [&](const std::string& line) {
                    std::lock_guard lock(mutex);
                    lines.push_back(line);
                },
                [] {});
        }
        return lines;
    }
    // Where the drive-folder layout puts a source file.
    std::string Stored(const std::string& name) const {
        // Example: with Source "/t/src", name "a.txt" is stored at Dest() + "Drv/t/src/a.txt", the
        // source's absolute path nested under "Drv".
        return Dest() + "Drv" + Source() + "/" + name;
    }

    TempDir FDir;
};

struct StoreCase {
    const char* name;
    // Per the table: 0 stores plain, 1 gzip, 2 zip.
    int compress;
    std::string file;
    std::string stored;
    std::string check; // peer command on the stored file, "" for a plain compare
};

// With the default NoComp "jpg,zip", gzip skips a .jpg and stores it plain, while zip still wraps
// it, checked with 7z.
const std::vector<StoreCase> kStores = {
    {"Plain", 0, "a.txt", "a.txt", ""},
    {"Gzip", 1, "a.txt", "a.txt.gz", "gzip -t"},
    {"GzipSkipsExcludedType", 1, "p.jpg", "p.jpg", ""},
    {"Zip", 2, "a.txt", "a.txt.zip", "unzip -t"},
    {"ZipStoresExcludedType", 2, "p.jpg", "p.jpg.zip", "7z t"},
    {"InSubFolder", 1, "sub/deeper/a.txt", "sub/deeper/a.txt.gz", "gzip -t"},
};

class BackupStores : public BackupThreadTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(BackupStores, StoresTheCopyThePeerReads) {
    const StoreCase& c = GetParam();
    const std::string content(100000, 'x');
    MakeFolder(fs::path(Source() + "/" + c.file).parent_path().string());
    WriteBytes(Source() + "/" + c.file, content);
    const std::vector<std::string> lines = Run({c.file}, c.compress);
    // One log line per file handled.
    ASSERT_EQ(lines.size(), 1u);
    // "***" marks a failure in a log line.
    EXPECT_EQ(lines[0].find("***"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" - 03: " + Source() + "/" + c.file + " => " + Dest()),
              std::string::npos)
        << lines[0];
    const std::string stored = Stored(c.stored);
    ASSERT_TRUE(fs::exists(stored)) << stored;
    if (c.check.empty()) {
        EXPECT_EQ(ReadBytes(stored), content);
    } else {
        EXPECT_EQ(Shell(c.check + " " + Quote(stored) + " >/dev/null 2>&1"), 0) << c.check;
        std::string out;
        // gzip cases extract with gzip and zip cases with unzip, so both rebuild the original
        // bytes.
        const std::string extract = c.compress == 1 ? "gzip -dc " : "unzip -p ";
        Shell(extract + Quote(stored), &out);
        EXPECT_EQ(out, content);
    }
    // Listing recurses into the drive folders, so a leftover temporary file anywhere would raise
    // the count.
    EXPECT_EQ(Listing(Dest()).size(), 1u) << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Table, BackupStores, testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

// Each Run is a fresh thread with Retain 2; after three rounds "one" has moved down to bak-2.
TEST_F(BackupThreadTest, ThreeChangesWithTwoVersionsKept) {
    std::vector<std::string> lines;
    for (const char* content : {"one", "two", "three"}) {
        WriteBytes(Source() + "/report.txt", content);
        lines = Run({"report.txt"}, 0, 2);
    }
    EXPECT_EQ(ReadBytes(Stored("report.txt")), "three");
    EXPECT_EQ(ReadBytes(Stored("report.bak-1.txt")), "two");
    EXPECT_EQ(ReadBytes(Stored("report.bak-2.txt")), "one");
    ASSERT_EQ(lines.size(), 1u);
    // " (+2)" reports the two renames of the last run: the copy to bak-1 and bak-1 to bak-2.
    EXPECT_TRUE(lines[0].ends_with(" (+2)")) << lines[0];
}

TEST_F(BackupThreadTest, VanishedFileIsLoggedAndTheOthersAreCopied) {
    WriteBytes(Source() + "/kept.txt", "k");
    // Stored("x") serves only for its parent folder, the drive tree where the earlier copy is
    // written.
    MakeFolder(fs::path(Stored("x")).parent_path().string());
    WriteBytes(Stored("gone.txt"), "earlier copy");
    const std::vector<std::string> lines = Run({"gone.txt", "kept.txt"});
    ASSERT_EQ(lines.size(), 2u);
    // A failure is reported on a continuation line starting "\n  *** " after the file's own line.
    EXPECT_NE(lines[0].find("\n  *** "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].find("***"), std::string::npos) << lines[1];
    // A file missing from the source leaves its earlier stored copy untouched.
    EXPECT_EQ(ReadBytes(Stored("gone.txt")), "earlier copy");
    EXPECT_EQ(ReadBytes(Stored("kept.txt")), "k");
    EXPECT_EQ(Listing(Dest()).size(), 2u) << "a temporary file is left";
}

TEST_F(BackupThreadTest, NameThatIsNotUtf8IsCopiedAndLoggedReadably) {
    // "\xE9" alone is not valid UTF-8.
    const std::string name = "caf\xE9.txt";
    WriteBytes(Source() + "/" + name, "latin");
    const std::vector<std::string> lines = Run({name});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("***"), std::string::npos) << lines[0];
    // The log shows the bad byte as the UTF-8 replacement character "\xEF\xBF\xBD", while the
    // stored copy keeps the original name bytes.
    EXPECT_NE(lines[0].find("caf\xEF\xBF\xBD.txt"), std::string::npos) << lines[0];
    EXPECT_EQ(ReadBytes(Stored(name)), "latin");
}

TEST_F(BackupThreadTest, UnreadableFileIsLoggedAndItsEarlierCopyStays) {
    // A privileged user could read a mode-0 file anyway, so the test runs unprivileged.
    test::RunUnprivileged([&] {
        WriteBytes(Source() + "/secret.txt", "s");
        ::chmod((Source() + "/secret.txt").c_str(), 0);
        WriteBytes(Source() + "/open.txt", "o");
        MakeFolder(fs::path(Stored("x")).parent_path().string());
        WriteBytes(Stored("secret.txt"), "earlier");
        // Gzip with one version kept: the unreadable file must neither rotate its earlier copy nor
        // leave a .gz beside it.
        const std::vector<std::string> lines = Run({"open.txt", "secret.txt"}, 1, 1);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].find("***"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("\n  *** "), std::string::npos) << lines[1];
        EXPECT_EQ(ReadBytes(Stored("secret.txt")), "earlier");
        EXPECT_FALSE(fs::exists(Stored("secret.txt.gz")));
        // Only "open.txt.gz" and the earlier "secret.txt" may remain.
        EXPECT_EQ(Listing(Dest()).size(), 2u) << "a temporary file is left";
    });
}

} // namespace
} // namespace tx
