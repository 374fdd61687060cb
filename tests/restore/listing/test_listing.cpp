// The listing of one backup folder: which entries it keeps, what it tells of each, its
// order, and its answer for a folder it cannot open.

#include "restore/FolderListing.h"
#include "tests/restore/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

using Test::TempTree;

struct TListedRow {
    std::string Name;
    bool IsDir;
    bool IsLink;
    int64_t Size;
    int64_t MTime;
};

std::vector<TListedRow> Rows(const std::vector<TFolderEntry>& entries) {
    std::vector<TListedRow> rows;
    for (const TFolderEntry& e : entries)
        rows.push_back({e.Name, e.IsDir, e.IsLink, e.IsDir ? 0 : e.Size, e.MTime});
    return rows;
}

bool operator==(const TListedRow& a, const TListedRow& b) {
    return a.Name == b.Name && a.IsDir == b.IsDir && a.IsLink == b.IsLink && a.Size == b.Size &&
           (a.IsLink || a.MTime == b.MTime);
}

void PrintTo(const TListedRow& r, std::ostream* os) {
    *os << r.Name << (r.IsDir ? " dir" : "") << (r.IsLink ? " link" : "") << " size " << r.Size
        << " time " << r.MTime;
}

TEST(FolderListing, EntriesOfEveryKindInNameOrder) {
    TempTree t;
    const int64_t day = 1700000000;
    t.Write("b.txt", "12345", day);
    t.Write("B.txt", "1", day + 60);
    t.Write("a.txt.gz", "", day + 120);
    t.Write("sub/inner.txt", "inner");
    TempTree::SetTime(t.Path("sub"), day + 180);
    ASSERT_EQ(symlink(t.Path("sub").c_str(), t.Path("to-sub").c_str()), 0);
    ASSERT_EQ(symlink(t.Path("b.txt").c_str(), t.Path("to-file").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", t.Path("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(t.Path("pipe").c_str(), 0600), 0);

    std::vector<TFolderEntry> entries;
    ASSERT_EQ(ListFolder(t.Path(), entries), 0);
    // Links tell what they name (a folder or not) and are never followed for sizes.
    const std::vector<TListedRow> expected = {
        {"B.txt", false, false, 1, day + 60},
        {"a.txt.gz", false, false, 0, day + 120},
        {"b.txt", false, false, 5, day},
        {"dangling", false, true, 19, 0},
        {"sub", true, false, 0, day + 180},
        {"to-file", false, true, static_cast<int64_t>(t.Path("b.txt").size()), 0},
        {"to-sub", true, true, 0, 0},
    };
    EXPECT_EQ(Rows(entries), expected);
}

// A large folder is listed on two threads: every entry still comes once, with its own
// size, and what is left out on one half does not shift the other.
TEST(FolderListing, LargeFolderKeepsEveryEntryWithItsSize) {
    TempTree t;
    const int files = 9000;
    for (int i = 0; i < files; ++i)
        t.Write("f" + std::to_string(100000 + i), std::string(i % 7, 'x'));
    for (int i = 0; i < files; i += 1000)
        ASSERT_EQ(mkfifo(t.Path("p" + std::to_string(100000 + i)).c_str(), 0600), 0);
    std::vector<TFolderEntry> entries;
    ASSERT_EQ(ListFolder(t.Path(), entries), 0);
    ASSERT_EQ(entries.size(), static_cast<size_t>(files));
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(entries[i].Name, "f" + std::to_string(100000 + i));
        EXPECT_EQ(entries[i].Size, i % 7) << entries[i].Name;
    }
}

TEST(FolderListing, FolderThatCannotBeListed) {
    TempTree t;
    t.Write("file", "x");
    const struct {
        std::string Path;
        int Error;
    } cases[] = {{t.Path("missing"), ENOENT}, {t.Path("file"), ENOTDIR}};
    for (const auto& c : cases) {
        std::vector<TFolderEntry> entries = {{.Name = "left over"}};
        EXPECT_EQ(ListFolder(c.Path, entries), c.Error) << c.Path;
        EXPECT_TRUE(entries.empty()) << c.Path;
    }
}

} // namespace
} // namespace tx
