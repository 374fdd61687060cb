// The restore window's logic below its widgets: the command line, the settings and
// histories, and the selection states of the zip archive view.

#include "foundation/MemIniFile.h"
#include "restore/RestoreCommandLine.h"
#include "restore/RestoreConfig.h"
#include "restore/ZipTree.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tx {
namespace {

// One row of the command-line table: the arguments passed and the mode, zip flag and path
// ParseRestoreCommandLine must return for them; a Mode of nullopt means no mode is expected at
// all.
struct TLineRow {
    const char* Name;
    std::vector<std::string> Args;
    std::optional<TRestoreMode> Mode;
    bool Zip;
    std::string Path;
};

class CommandLine : public ::testing::TestWithParam<TLineRow> {};

// All three parsed fields are compared, so each row also asserts that the options it doesn't name
// leave Zip false and Path empty.
TEST_P(CommandLine, Options) {
    const TLineRow& row = GetParam();
    const TRestoreCommandLine line = ParseRestoreCommandLine(row.Args);
    EXPECT_EQ(line.Mode, row.Mode);
    EXPECT_EQ(line.Zip, row.Zip);
    EXPECT_EQ(line.Path, row.Path);
}

// With no arguments no mode is set, but every row that has an argument ends with some mode, and an
// argument that names no mode (an unknown letter, a longer word or an absolute file path) yields
// rmSelected; the /ZIP row shows that option letters match in either case.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLine,
    ::testing::Values(TLineRow{"none", {}, std::nullopt, false, ""},
                      TLineRow{"lone_d_is_dir", {"/d"}, rmWholeDir, false, ""},
                      TLineRow{"s_is_sched", {"-s"}, rmSchedule, false, ""},
                      TLineRow{"x_matches_nothing", {"/x"}, rmSelected, false, ""},
                      TLineRow{"lone_slash_is_dir", {"/"}, rmWholeDir, false, ""},
                      TLineRow{"da_is_dark_not_dir", {"/da"}, rmSelected, false, ""},
                      TLineRow{"too_long_ignored", {"/directory"}, rmSelected, false, ""},
                      TLineRow{"upper_case_zip", {"/ZIP"}, rmSelected, true, ""},
                      TLineRow{"p_is_path", {"/p:/backup/x"}, rmSelected, false, "/backup/x"},
                      // An absolute path is a file, not an option.
                      TLineRow{
                          "absolute_path_is_file", {"/backup/a.txt.gz"}, rmSelected, false, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first file argument supplies the source folder /bk; the second file, from another folder,
// contributes only its name, so both are marked as names inside /bk.
TEST(CommandLineFiles, FirstKeepsPathOthersOnlyNames) {
    const TRestoreCommandLine line =
        ParseRestoreCommandLine({"/bk/a.txt.gz", "/elsewhere/b.doc.gze"});
    const TRestoreStart start = ResolveRestoreStart(line);
    EXPECT_EQ(line.Mode, rmSelected);
    EXPECT_FALSE(start.Zip);
    EXPECT_EQ(start.Source, "/bk");
    EXPECT_EQ(start.Marked, (std::vector<std::string>{"a.txt.gz", "b.doc.gze"}));
}

// In zip mode a relative file argument is joined to the /path: folder: /bk plus sub/b.zip gives
// the archive /bk/sub/b.zip.
TEST(CommandLineFiles, ZipFileOpensZipModeRelativeToPath) {
    const TRestoreStart start =
        ResolveRestoreStart(ParseRestoreCommandLine({"/z", "/path:/bk", "sub/b.zip"}));
    EXPECT_TRUE(start.Zip);
    EXPECT_EQ(start.Archive, "/bk/sub/b.zip");
}

// A folder that exists, with no archive named, becomes the source, and the archive becomes the
// *.zip pattern inside it.
TEST(CommandLineFiles, ExistingPathInZipModeOffersItsArchives) {
    test::TempDir dir;
    const std::string path = dir.Path().string();
    const TRestoreStart start = ResolveRestoreStart(ParseRestoreCommandLine({"/z", "/p:" + path}));
    EXPECT_EQ(start.Source, path);
    EXPECT_EQ(start.Archive, path + "/*.zip");
}

// Ten entries /d0 to /d9 leave the eight newest, newest first; adding /d5 again moves it to the
// top instead of storing a second copy.
TEST(History, NewEntryOnTopOnceAndEightAtMost) {
    std::vector<std::string> history;
    for (int i = 0; i < 10; ++i)
        AddHistoryEntry(history, "/d" + std::to_string(i));
    ASSERT_EQ(history.size(), 8u);
    EXPECT_EQ(history.front(), "/d9");
    AddHistoryEntry(history, "/d5");
    EXPECT_EQ(history.front(), "/d5");
    EXPECT_EQ(std::count(history.begin(), history.end(), "/d5"), 1);
}

// The round trip keeps both the order and the trailing slashes of the entries.
TEST(History, WrittenAndReadBack) {
    TMemIniFile ini;
    WriteHistory(ini, "Destination", {"/a/", "/b/"});
    EXPECT_EQ(ReadHistory(ini, "Destination"), (std::vector<std::string>{"/a/", "/b/"}));
}

// A splitter text and the pixel position SplitPixels must derive from it for a total of 1000
// pixels.
struct TSplitRow {
    const char* Name;
    std::string Text;
    int Pixels;
};

class Split : public ::testing::TestWithParam<TSplitRow> {};

TEST_P(Split, FromText) {
    EXPECT_EQ(SplitPixels(GetParam().Text, 1000), GetParam().Pixels);
}

// A per mille suffix scales the total (700‰ of 1000 gives 700) and a plain number is taken as
// pixels; an empty text or a result below half (400) or above four fifths (900‰) gives 800
// instead.
INSTANTIATE_TEST_SUITE_P(Rows, Split,
                         ::testing::Values(TSplitRow{"empty", "", 800},
                                           TSplitRow{"per_mille", "700\u2030", 700},
                                           TSplitRow{"pixels", "600", 600},
                                           TSplitRow{"below_half", "400", 800},
                                           TSplitRow{"above_four_fifths", "900\u2030", 800}),
                         [](const auto& info) { return std::string(info.param.Name); });

// An empty ini yields the defaults, with the target taken from the second argument of Read.
TEST(Config, DefaultsAndRoundTrip) {
    TMemIniFile ini;
    TRestoreConfig config;
    config.Read(ini, "/home/ann/");
    EXPECT_EQ(config.Target, "/home/ann/");
    EXPECT_EQ(config.Mode, rmWholeDir);
    EXPECT_TRUE(config.ReadProtected);
    EXPECT_EQ(config.Timespan, 2);
    config.Mode = rmSchedule;
    // 9000 is written out as it stands and comes back clamped to 7200 by Read.
    config.Timespan = 9000; // beyond the range: read back as the largest tolerance
    config.Write(ini);
    TRestoreConfig back;
    back.Read(ini, "");
    EXPECT_EQ(back.Mode, rmSchedule);
    EXPECT_EQ(back.Timespan, 7200);
}

// A single-archive list: root files, docs/ with three files and docs/sub with one.
TFileTransferList ArchiveList() {
    TFileTransferList list;
    // The archive's root entry in /bk, then the zip-name entry for its top folder ./ inside
    // /bk/b.zip.
    list.AddItem("b.zip", ftRoot, "/bk", "", 0, 0, 0);
    list.AddItem("./", ftZipName, "/bk/b.zip", "", 0, 0, 0);
    // Adds one zip-file entry whose two destination names are both dest and whose two sizes are
    // both size; the sizes sum to 1+10+20+30+40 = 101, which TreeWithCounts expects.
    const auto file = [&](const std::string& name, const std::string& dest, int64_t size) {
        list.AddItem(name, TFileTransferInfo(ftZipFile, dest, dest, 0, 0, 0, size, size, false,
                                             false, false, true));
    };
    file("top.txt", "top.txt", 1);
    // Folders are added selected, and the files added after a folder are counted in it: docs gets
    // a, b and c, and docs/sub gets d.
    list.AddAndSelectItem("./docs", ftDir, "docs", "docs", 0, 0, 0);
    file("a", "docs/a", 10);
    file("b", "docs/b", 20);
    file("c", "docs/c", 30);
    list.AddAndSelectItem("./docs/sub", ftDir, "docs/sub", "docs/sub", 0, 0, 0);
    file("d", "docs/sub/d", 40);
    return list;
}

class ZipSelection : public ::testing::Test {
protected:
    // Each test builds the tree from a fresh ArchiveList, so toggles made in one test never reach
    // another.
    void SetUp() override { tree.Build(list, false); }
    // Linear search over all nodes by name; returns -1 when no node has that name.
    int NodeNamed(const std::string& name) const {
        for (int n = 0; n < tree.Count(); ++n)
            if (tree.Node(n).Name == name)
                return n;
        return -1;
    }
    TFileTransferList list = ArchiveList();
    TZipFolderTree tree;
};

TEST_F(ZipSelection, TreeWithCounts) {
    ASSERT_EQ(tree.Roots().size(), 1u);
    // A caption reads (files directly in the folder + files below it): the root has top.txt plus
    // the four files under docs, and docs has three plus d in sub.
    EXPECT_EQ(tree.Caption(tree.Roots()[0]), "b.zip (1+4)");
    EXPECT_EQ(tree.Caption(NodeNamed("docs")), "docs (3+1)");
    EXPECT_EQ(tree.SelectedFiles(), 5u);
    EXPECT_EQ(tree.SelectedSize(), 101);
}

TEST_F(ZipSelection, OneFileOffMakesFolderAndParentsPartly) {
    const int docs = NodeNamed("docs");
    // Files[1] is docs/b; turning it off makes docs and the root partly selected while sub, which
    // holds none of it, stays fully selected.
    tree.ToggleFile(docs, tree.Node(docs).Files[1]);
    EXPECT_EQ(tree.Node(docs).State, nsPart);
    EXPECT_EQ(tree.Node(tree.Roots()[0]).State, nsPart);
    EXPECT_EQ(tree.Node(NodeNamed("sub")).State, nsAll);
    tree.ToggleFile(docs, tree.Node(docs).Files[1]);
    EXPECT_EQ(tree.Node(docs).State, nsAll);
    EXPECT_EQ(tree.Node(tree.Roots()[0]).State, nsAll);
}

TEST_F(ZipSelection, FolderToggleSetsBranchDownAndStateUp) {
    const int docs = NodeNamed("docs");
    // Switching a folder off clears its whole branch: sub and its file, plus the folder's own list
    // entry; the root turns partial and only top.txt stays selected.
    ASSERT_TRUE(tree.ToggleFolder(docs));
    EXPECT_EQ(tree.Node(docs).State, nsNone);
    EXPECT_EQ(tree.Node(NodeNamed("sub")).State, nsNone);
    EXPECT_FALSE(list.GetSelected(tree.Node(NodeNamed("sub")).Files[0]));
    EXPECT_FALSE(list.GetSelected(tree.Node(docs).DirIndex)); // the run skips the folder
    EXPECT_EQ(tree.Node(tree.Roots()[0]).State, nsPart);
    EXPECT_EQ(tree.SelectedFiles(), 1u);
    tree.SelectAll(true);
    EXPECT_EQ(tree.SelectedFiles(), 5u);
    EXPECT_EQ(tree.Node(docs).State, nsAll);
}

// One more than kMaxCountedDirs plus 1000 folders: folder i is eI inside dK with K = i/10, so each
// parent holds ten leaf folders, each with one file of size 1.
TEST(ZipSelectionLarge, ManyFoldersRefuseBranchToggle) {
    TFileTransferList list;
    list.AddItem("b.zip", ftRoot, "/bk", "", 0, 0, 0);
    for (int i = 0; i < kMaxCountedDirs + 1000; ++i) {
        const std::string dir = "d" + std::to_string(i / 10) + "/e" + std::to_string(i);
        list.AddAndSelectItem("./" + dir, ftDir, dir, dir, 0, 0, 0);
        list.AddItem("f", TFileTransferInfo(ftZipFile, dir + "/f", dir + "/f", 0, 0, 0, 1, 1, false,
                                            false, false, true));
    }
    TZipFolderTree tree;
    tree.Build(list, true);
    // With that many folders the tree shows no counts, and a folder that has subfolders cannot be
    // toggled as a branch.
    EXPECT_FALSE(tree.ShowCounts());
    const int parent = tree.Node(tree.Roots()[0]).Children[0];
    const unsigned before = tree.SelectedFiles();
    EXPECT_FALSE(tree.ToggleFolder(parent)); // has subfolders: nothing changes
    EXPECT_EQ(tree.SelectedFiles(), before);
    const int leaf = tree.Node(parent).Children[0];
    // A leaf folder can still be toggled, and it removes exactly its single file from the
    // selection.
    EXPECT_TRUE(tree.ToggleFolder(leaf)); // the lowest branch can still be chosen
    EXPECT_EQ(tree.SelectedFiles(), before - 1);
}

TEST(ZipSelectionEmpty, EmptyFolderCountsZeroAndIsSelected) {
    TFileTransferList list;
    list.AddItem("b.zip", ftRoot, "/bk", "", 0, 0, 0);
    list.AddAndSelectItem("./", ftDir, "", "", 0, 0, 0);
    // An ftEmpty entry gives a folder with no files: it counts 0+0 and still shows as fully
    // selected.
    list.AddAndSelectItem("./empty", ftEmpty, "empty", "empty", 0, 0, 0);
    TZipFolderTree tree;
    tree.Build(list, true);
    const int empty = tree.Node(tree.Roots()[0]).Children[0];
    EXPECT_EQ(tree.Caption(empty), "empty (0+0)");
    EXPECT_EQ(tree.Node(empty).State, nsAll);
}

} // namespace
} // namespace tx
