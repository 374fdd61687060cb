/*
 * Checks three parts of the restore rules against tables: whether an existing destination file is
 * overwritten, how a byte count is written as text, and how preview lists are built. OverwriteRule
 * is tried against one real file whose time is shifted for each case, so only the time difference
 * decides. The previews scan a small temporary tree or a hand-filled copy list. They check header
 * lines, the count under each header, the order and the summary hint.
 */
#include "restore/ByteSizeText.h"
#include "restore/OverwriteRule.h"
#include "restore/PreviewList.h"
#include "tests/restore/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx {
namespace {

using Test::DayNoon;
using Test::OwnGzipHeader;
using Test::TempTree;

struct OverwriteCase {
    TOverwriteMode mode;
    bool dstIgnore;
    int64_t newerBy; // stored time minus the destination's
    bool restore;
};

TEST(OverwriteRule, Table) {
    // With a tolerance of 2 seconds, omOlder restores only when the stored copy is at least 3
    // seconds newer. With dstIgnore, a difference within 2 seconds of one hour also counts as
    // equal, so 3598 to 3602 are kept while 3597 and 3603 restore.
    const OverwriteCase cases[] = {
        {omAlways, false, -100, true}, {omNever, false, 100, false}, {omOlder, false, 2, false},
        {omOlder, false, 3, true},     {omOlder, false, -5, false},  {omOlder, false, 0, false},
        {omOlder, true, 3600, false},  {omOlder, true, 3602, false}, {omOlder, true, 3603, true},
        {omOlder, true, 3597, true},   {omOlder, true, 2, false},
    };
    TempTree t;
    int64_t destTime = DayNoon(0);
    std::string dest = t.Write("d.txt", "x", destTime);
    for (const OverwriteCase& c : cases) {
        TOverwriteSettings s{c.mode, 2, c.dstIgnore, false};
        EXPECT_EQ(OverwriteRule(s, dest, destTime + c.newerBy), c.restore)
            << "mode " << c.mode << " dst " << c.dstIgnore << " by " << c.newerBy;
    }
    TOverwriteSettings never{omNever, 2, false, false};
    // A missing destination is always restored, even under omNever.
    EXPECT_TRUE(OverwriteRule(never, t.Path("missing.txt"), 0));
}

TEST(OverwriteRule, ClearsReadOnlyOnlyWhenReplacing) {
    TempTree t;
    std::string dest = t.Write("ro.txt", "x", DayNoon(0));
    // The file is made read-only; the last settings field asks for this to be cleared, and the
    // checks below show that it happens only when the file is replaced.
    chmod(dest.c_str(), 0444);
    TOverwriteSettings s{omNever, 2, false, true};
    EXPECT_FALSE(OverwriteRule(s, dest, DayNoon(1)));
    struct stat st {};
    stat(dest.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0200, 0u);
    s.Mode = omAlways;
    EXPECT_TRUE(OverwriteRule(s, dest, DayNoon(1)));
    stat(dest.c_str(), &st);
    EXPECT_NE(st.st_mode & 0200, 0u);
}

TEST(ByteSizeText, Table) {
    // Below 1024 the count is exact. In KiB the decimals drop as the number grows: 1.50, then
    // 10.0, then 100. 1048575 bytes round to 1024 KiB and stay in KiB, while GiB keeps two
    // decimals even at 5000.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KiB"},
        {1536, "1.50 KiB"},
        {10 * 1024, "10.0 KiB"},
        {100 * 1024, "100 KiB"},
        {1023 * 1024 + 1023, "1024 KiB"},
        {5LL << 20, "5.00 MiB"},
        {300LL << 30, "300.00 GiB"},
        {5000LL << 30, "5000.00 GiB"},
    };
    for (auto [bytes, text] : cases)
        EXPECT_EQ(ByteSizeText(bytes), text) << bytes;
}

TEST(Preview, WholeDirectoryHeadersCountsAndOrder) {
    TempTree t;
    t.Write("b.txt", std::string(2048, 'b'), DayNoon(0));
    t.Write("a.txt", "a", DayNoon(1));
    t.Write("sub/c.txt.gz", OwnGzipHeader(), DayNoon(0));
    TDirScanOptions options;
    options.UnpackGz = true;
    // c.txt.gz is listed as c.txt because UnpackGz is on; each header line starts with "*", and
    // Objects holds the number of files under it.
    TPreviewList p = WholeDirectoryPreview(t.Path(), options, true);
    ASSERT_EQ(p.Lines.size(), 5u);
    EXPECT_EQ(p.Lines[0], "*./");
    EXPECT_EQ(p.Objects[0], 2);
    EXPECT_EQ(p.Lines[1].substr(0, 7), " a.txt|");
    EXPECT_EQ(p.Lines[2].substr(p.Lines[2].size() - 9), "|2.00 KiB");
    EXPECT_EQ(p.Lines[3], "*./sub");
    EXPECT_EQ(p.Objects[3], 1);
    EXPECT_EQ(p.Lines[4].substr(0, 7), " c.txt|");
    EXPECT_EQ(p.Files, 3u);
    // 2081 bytes divided by 1024 is 2.032, shown as 2.03 KiB.
    EXPECT_EQ(PreviewHint(p), "3 files totaling 2.03 KiB"); // 2048 + 1 + a 32-byte copy

    options.BakMode = bmInclude;
    options.BakDate = UnixToLocalDateTime(DayNoon(2));
    // With the last argument false, the older b.txt comes first after the header.
    p = WholeDirectoryPreview(t.Path(), options, false);
    ASSERT_EQ(p.Lines.size(), 3u);
    EXPECT_EQ(p.Lines[1].substr(0, 7), " b.txt|"); // oldest first
    EXPECT_EQ(PreviewHint(TPreviewList{}), "No files");
}

TEST(Preview, ScheduleHeaderAtEveryFolderChange) {
    TFileCopyList list;
    list.Add("x/a.txt", {"/r/run1/x/a.txt", false, false, false, 45000.5, 1});
    list.Add("x/b.txt", {"/r/run2/x/b.txt", false, false, false, 45000.5, 1});
    list.Add("x/c.txt", {"/r/run2/x/c.txt", false, false, false, 45000.5, 1});
    // A header is written whenever the folder of the stored path changes, relative to /r: run1/x,
    // then run2/x for the two later files. That makes 2 headers plus 3 files, 5 lines.
    TPreviewList p = SchedulePreview(list, "/r");
    ASSERT_EQ(p.Lines.size(), 5u);
    EXPECT_EQ(p.Lines[0], "*./run1/x");
    EXPECT_EQ(p.Lines[2], "*./run2/x");
    EXPECT_EQ(p.Objects[2], 2);
    EXPECT_EQ(PreviewHint(p), "3 files totaling 3 B");
}

} // namespace
} // namespace tx
