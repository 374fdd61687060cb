/*
 * Tests of the restore scan's building blocks. They cover how a stored file name maps to the
 * restored one, the security copy rule, the guard that keeps entry names inside the destination,
 * and how one folder's files are collected under the scan options. They also cover the schedule
 * scan, which picks per file the version that applies to a chosen day across run folders. Folder
 * tests build files with fixed times from DayNoon in a TempTree. They list the root with
 * ListFolder, collect with CollectFolderFiles and compare the resulting keys.
 */
#include "formats/TextFilter.h"
#include "restore/DirectoryScan.h"
#include "restore/NameMapping.h"
#include "tests/restore/TempTree.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using Test::DayNoon;
using Test::OwnGzipHeader;
using Test::TempTree;

// One row of the table: the stored name and the two unpack switches go in, and the expected
// restored name and flags come out.
struct MapCase {
    const char* stored;
    bool gz, zip;
    const char* name;
    bool compressed, zipCompressed, encrypted;
};

TEST(NameMapping, Table) {
    // The rows show that .gz and .zip are stripped only when their own switch is on, and that
    // suffixes match regardless of case. A .gze name is compressed and encrypted, while .enc is
    // stripped whatever the switches and marks encryption only. Only the last suffix goes, so
    // a.gz.enc gives a.gz, and a name that is nothing but a suffix stays unchanged.
    const MapCase cases[] = {
        {"a.txt.gz", false, false, "a.txt.gz", false, false, false},
        {"a.txt.gz", true, false, "a.txt", true, false, false},
        {"a.txt.GZE", true, false, "a.txt", true, false, true},
        {"a.txt.gze", false, true, "a.txt.gze", false, false, false},
        {"a.doc.zip", false, true, "a.doc", false, true, false},
        {"a.doc.zip", true, false, "a.doc.zip", false, false, false},
        {"a.tar.enc", false, false, "a.tar", false, false, true},
        {"a.gz.enc", true, true, "a.gz", false, false, true},
        {".gz", true, true, ".gz", false, false, false},
        {"gz", true, true, "gz", false, false, false},
    };
    for (const MapCase& c : cases) {
        TMappedName m = MapStoredName(c.stored, c.gz, c.zip);
        EXPECT_EQ(m.Name, c.name) << c.stored;
        EXPECT_EQ(m.Compressed, c.compressed) << c.stored;
        EXPECT_EQ(m.ZipCompressed, c.zipCompressed) << c.stored;
        EXPECT_EQ(m.Encrypted, c.encrypted) << c.stored;
    }
}

TEST(BakRule, MaskAndOriginal) {
    TBakRule def;
    EXPECT_EQ(def.Mask(), "*.bak-*");
    // The default rule removes the first .bak-N part wherever it sits, regardless of case, and
    // keeps what follows: report.BAK-12.docx gives report.docx. A second marker stays, and a name
    // that is nothing but the marker is left alone.
    const std::pair<const char*, const char*> originals[] = {
        {"a.txt.bak-1", "a.txt"},     {"report.BAK-12.docx", "report.docx"},
        {"a.txt", "a.txt"},           {"x.bak-1.y.bak-2", "x.y.bak-2"},
        {"backup.txt", "backup.txt"}, {".bak-1", ".bak-1"},
    };
    for (auto [name, original] : originals)
        EXPECT_EQ(def.Original(name), original) << name;
    // A rule built from a plain name uses it as the mask and matches the whole name regardless of
    // case, so a.old is not a security copy.
    TBakRule fixed("old");
    EXPECT_EQ(fixed.Mask(), "old");
    EXPECT_TRUE(fixed.IsSecurityCopy("OLD"));
    EXPECT_FALSE(fixed.IsSecurityCopy("a.old"));
}

TEST(StaysInside, Table) {
    // Empty and absolute names are refused, and so is a/.., which ends at the start itself. Dots
    // that are only part of a name, like ..a or ..., are accepted.
    for (const char* bad : {"", "/etc/passwd", "..", "../a", "a/../../b", "a/..", "./.."})
        EXPECT_FALSE(StaysInside(bad)) << bad;
    for (const char* good : {"a", "a/b.txt", "..a", "a..", "a/.../b", "./a"})
        EXPECT_TRUE(StaysInside(good)) << good;
}

std::vector<std::string> Keys(const TFileCopyList& list) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < list.Count(); ++i)
        keys.push_back(list.Key(i));
    return keys;
}

// Lists only the tree's root and collects its files. Listing is expected to return 0.
TFileCopyList CollectFrom(const TempTree& t, const TDirScanOptions& options) {
    std::vector<TFolderEntry> entries;
    EXPECT_EQ(ListFolder(t.Path(), entries), 0);
    TFileCopyList list;
    CollectFolderFiles(t.Path(), entries, options, list);
    return list;
}

TEST(DirectoryScan, GzUnpackingSwitch) {
    TempTree t;
    t.Write("a.txt.gz", OwnGzipHeader());
    TDirScanOptions options;
    EXPECT_EQ(Keys(CollectFrom(t, options)), std::vector<std::string>{"a.txt.gz"});
    options.UnpackGz = true;
    TFileCopyList on = CollectFrom(t, options);
    // With the switch on, the key loses .gz while Source still points at the stored file.
    EXPECT_EQ(Keys(on), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(on.Info(0).Compressed);
    EXPECT_EQ(on.Info(0).Source, t.Path("a.txt.gz"));
}

TEST(DirectoryScan, SecurityCopyModes) {
    TempTree t;
    // Day 2 is "today", 10:00; the chosen day is yesterday (day 1).
    t.Write("a.txt", "today", DayNoon(2, 10));
    t.Write("a.txt.bak-1", "yesterday", DayNoon(1));
    t.Write("a.txt.bak-2", "two days ago", DayNoon(0));
    t.Write("b.bak-1.doc", "b", DayNoon(0));

    TDirScanOptions options;
    EXPECT_EQ(Keys(CollectFrom(t, options)),
              (std::vector<std::string>{"a.txt", "a.txt.bak-1", "a.txt.bak-2", "b.bak-1.doc"}));
    options.BakMode = bmExclude;
    EXPECT_EQ(Keys(CollectFrom(t, options)), std::vector<std::string>{"a.txt"});
    options.BakMode = bmInclude;
    options.BakDate = UnixToLocalDateTime(DayNoon(1, 0));
    // With bmInclude and the chosen day, a.txt is restored from a.txt.bak-1 rather than from the
    // current file or bak-2. b.bak-1.doc appears under its original name b.doc.
    TFileCopyList inc = CollectFrom(t, options);
    ASSERT_EQ(Keys(inc), (std::vector<std::string>{"a.txt", "b.doc"}));
    EXPECT_EQ(inc.Info(0).Source, t.Path("a.txt.bak-1"));
}

TEST(DirectoryScan, FilterSeesMappedName) {
    TempTree t;
    t.Write("a.doc.gz", OwnGzipHeader());
    t.Write("b.txt.gz", OwnGzipHeader());
    TTextFilter filter(true, true);
    filter.SetMode(fmInclude);
    filter.SetFilter("*.doc");
    TDirScanOptions options;
    options.UnpackGz = true;
    options.Filter = &filter;
    // *.doc matches a.doc.gz only because the filter sees the name after .gz is stripped.
    EXPECT_EQ(Keys(CollectFrom(t, options)), std::vector<std::string>{"a.doc"});
}

TEST(ScheduleScan, RestoresNewestVersionUpToDay) {
    TempTree t;
    // Monday's full run and Wednesday's incremental one, restored for Tuesday.
    t.Write("full-1/docs/a.txt", "monday", DayNoon(0));
    t.Write("full-1/docs/b.txt", "monday b", DayNoon(0));
    t.Write("inc-2/docs/a.txt", "wednesday", DayNoon(2));
    t.Write("inc-2/docs/c.txt", "wednesday c", DayNoon(2));
    t.Write("other/docs/a.txt", "not a run folder", DayNoon(1));
    TScheduleScanOptions options;
    options.RestDay = UnixToLocalDateTime(DayNoon(1, 0));
    options.SubDirMask = "full*|inc*";
    TFileCopyList list;
    size_t found = 0;
    TScanHooks hooks;
    hooks.Found = [&](size_t n) { found = n; };
    // For Tuesday, a.txt comes from Monday's full run, c.txt exists only later and is left out,
    // and other does not match the mask. Found reports the 2 files.
    ASSERT_TRUE(ScheduleScan(t.Path(), options, hooks, list));
    ASSERT_EQ(Keys(list), (std::vector<std::string>{"docs/a.txt", "docs/b.txt"}));
    EXPECT_EQ(list.Info(0).Source, t.Path("full-1/docs/a.txt"));
    EXPECT_EQ(found, 2u);

    options.RestDay = UnixToLocalDateTime(DayNoon(3));
    options.SubDirMask = "*.*"; // names without a dot are run folders too
    list.Clear();
    ASSERT_TRUE(ScheduleScan(t.Path(), options, hooks, list));
    EXPECT_EQ(list.Find("docs/a.txt")->Source, t.Path("inc-2/docs/a.txt"));
    // With the day past Wednesday, inc-2's a.txt is the newest and c.txt joins, giving 3 files.
    EXPECT_EQ(list.Count(), 3u);
}

TEST(ScheduleScan, DriveFoldersAndStop) {
    TempTree t;
    t.Write("run1/DrvC/x.txt", "c", DayNoon(0));
    t.Write("run1/DrvD/y.txt", "d", DayNoon(0));
    t.Write("run1/z.txt", "outside the drive folders", DayNoon(0));
    TScheduleScanOptions options;
    options.RestDay = UnixToLocalDateTime(DayNoon(5));
    options.DriveMask = "DrvC";
    TFileCopyList list;
    // DriveMask keeps only the matching folder inside each run, so y.txt and the loose z.txt are
    // left out, and x.txt is keyed without its drive folder.
    ASSERT_TRUE(ScheduleScan(t.Path(), options, {}, list));
    EXPECT_EQ(Keys(list), std::vector<std::string>{"x.txt"});

    TScanHooks hooks;
    hooks.Stopped = [] { return true; };
    list.Clear();
    options.DriveMask.clear();
    // A Stopped hook that returns true makes the scan return false with nothing collected.
    EXPECT_FALSE(ScheduleScan(t.Path(), options, hooks, list));
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ScheduleScan, MissingOrUnreadableFoldersFindNothing) {
    TempTree t;
    TFileCopyList list;
    // A root that does not exist is not a failure: the scan returns true with an empty list.
    EXPECT_TRUE(ScheduleScan(t.Path("missing"), {}, {}, list));
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace
} // namespace tx
