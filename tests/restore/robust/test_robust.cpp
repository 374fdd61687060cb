// Random and broken input for the name mapping, the filters and the scans: every result
// must stay well formed, nothing may crash.
#include "formats/TextFilter.h"
#include "restore/DirectoryScan.h"
#include "restore/NameMapping.h"
#include "tests/restore/TempTree.h"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

// Builds a name of 0 to 12 characters drawn from wildcard, regular-expression and path characters
// plus a few bytes outside ASCII; about one name in four also gets one of five suffixes.
std::string RandomName(std::mt19937& rng) {
    static const char alphabet[] = "ab.*?[]!-+|/\\~%#zZgG\xc3\xa4\xff\x80";
    // sizeof alphabet counts the closing NUL, so the last index pick may return is sizeof alphabet
    // - 2 and the NUL never gets into a name.
    std::uniform_int_distribution<size_t> len(0, 12), pick(0, sizeof alphabet - 2);
    std::string s;
    for (size_t n = len(rng); n > 0; --n)
        s.push_back(alphabet[pick(rng)]);
    if (rng() % 4 == 0)
        s += std::array<const char*, 5>{".gz", ".GZE", ".zip", ".enc", ".bak-3"}[rng() % 5];
    return s;
}

TEST(Robustness, RandomNamesAndFilters) {
    // A fixed seed makes every run see the same 20000 names, so a failure repeats.
    std::mt19937 rng(20261212);
    TBakRule bak;
    TTextFilter filter(true, true);
    filter.SetMode(fmInclude);
    for (int i = 0; i < 20000; ++i) {
        std::string name = RandomName(rng);
        TMappedName m = MapStoredName(name, rng() & 1, rng() & 1);
        // A non-empty stored name must never map to an empty one, and mapping may only shorten a
        // name.
        EXPECT_FALSE(m.Name.empty() && !name.empty()) << name;
        EXPECT_LE(m.Name.size(), name.size());
        std::string original = bak.Original(name);
        EXPECT_LE(original.size(), name.size());
        // A name that StaysInside accepts must be relative and must hold no "/../" step.
        if (StaysInside(name)) {
            EXPECT_NE(name.front(), '/');
            EXPECT_EQ(name.find("/../"), std::string::npos);
        }
        // About one filter in three is taken as a regular expression; SetFilter may reject either
        // kind.
        filter.SetRegular(rng() % 3 == 0);
        try {
            filter.SetFilter(RandomName(rng));
        } catch (const EFilterError&) {
            // The fallback passes every (non-empty) name.
            EXPECT_TRUE(name.empty() || filter.MatchesFilter(name)) << name;
        }
        // The result is not checked: matching any name against any filter must simply not crash.
        filter.MatchesFilter(name);
    }
}

TEST(Robustness, BrokenEntriesAreLeftOut) {
    tx::Test::TempTree t;
    t.Write("run1/ok/a.txt", "a", tx::Test::DayNoon(0));
    // A dangling link and a named pipe lie beside the one regular file; the scan must skip both
    // and count only a.txt.
    ASSERT_EQ(symlink("/nonexistent/target", t.Path("run1/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(t.Path("run1/pipe").c_str(), 0600), 0);
    TScheduleScanOptions options;
    options.RestDay = UnixToLocalDateTime(tx::Test::DayNoon(3));
    TFileCopyList list;
    EXPECT_TRUE(ScheduleScan(t.Path(), options, {}, list));
    EXPECT_EQ(list.Count(), 1u);
    std::vector<TFolderEntry> entries;
    // ListFolder reports failure as an errno value: a file is not a folder, and a missing path
    // does not exist.
    EXPECT_EQ(ListFolder(t.Path("run1/ok/a.txt"), entries), ENOTDIR);
    EXPECT_EQ(ListFolder(t.Path("missing"), entries), ENOENT);
}

TEST(Robustness, LinkedFoldersAreNotFollowed) {
    tx::Test::TempTree t;
    t.Write("run1/a.txt", "a", tx::Test::DayNoon(0));
    // A link back to the root would make an endless scan if it were followed.
    ASSERT_EQ(symlink(t.Path().c_str(), t.Path("run1/loop").c_str()), 0);
    TScheduleScanOptions options;
    options.RestDay = UnixToLocalDateTime(tx::Test::DayNoon(3));
    TFileCopyList list;
    EXPECT_TRUE(ScheduleScan(t.Path(), options, {}, list));
    // Only run1/a.txt counts; the link is neither listed nor entered.
    EXPECT_EQ(list.Count(), 1u);
}

} // namespace
} // namespace tx
