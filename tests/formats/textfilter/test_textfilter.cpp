/*
 * Tests TTextFilter. Each table row builds a filter from its file-or-folder flag, regex flag, mode
 * and text, then checks whether MatchesFilter lets a name through. Further tests check the stored
 * form of masks, the fallback to match-everything after illegal text, case-sensitive regexes with
 * Assign and Reset, and the free function MatchesMask.
 */
#include "formats/TextFilter.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

struct FilterCase {
    const char* filter;
    bool regular;
    bool fileFilter;
    TFilterMode mode;
    const char* text;
    bool passes;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, Decides) {
    const FilterCase& c = GetParam();
    // The second constructor argument is true for every row; CaseSensitiveRegexAndAssign shows
    // that false makes a regex match case sensitive.
    TTextFilter f(c.fileFilter, true);
    f.SetRegular(c.regular);
    f.SetMode(c.mode);
    f.SetFilter(c.filter);
    EXPECT_EQ(f.MatchesFilter(c.text), c.passes) << c.filter << " on " << c.text;
}

// In fmExclude a matching name fails and in fmOff every name passes, as the *.tmp rows show; the
// empty filter passes everything both as mask and as regex.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTable,
    ::testing::Values(
        // A mask without extension stands for the name with any extension.
        FilterCase{"report|*.doc", false, true, fmInclude, "REPORT.TXT", true},
        FilterCase{"report|*.doc", false, true, fmInclude, "x.doc", true},
        FilterCase{"report|*.doc", false, true, fmInclude, "x.docx", false},
        FilterCase{"report|*.doc", false, true, fmInclude, "report", true},
        // All-of lists need every mask; "!" negates one.
        FilterCase{"+*.txt|!tmp*", false, true, fmInclude, "notes.txt", true},
        FilterCase{"+*.txt|!tmp*", false, true, fmInclude, "TMPfile.txt", false},
        FilterCase{"+*.txt|!tmp*", false, true, fmInclude, "notes.doc", false},
        FilterCase{"!*.bak", false, true, fmInclude, "a.txt", true},
        FilterCase{"!*.bak", false, true, fmInclude, "a.BAK", false},
        FilterCase{"*.tmp", false, true, fmExclude, "a.tmp", false},
        FilterCase{"*.tmp", false, true, fmExclude, "a.txt", true},
        FilterCase{"*.tmp", false, true, fmOff, "a.tmp", true},
        // "*." selects names without extension; "*" (stored as "*.*") selects all.
        FilterCase{"*.", false, true, fmInclude, "Makefile", true},
        FilterCase{"*.", false, true, fmInclude, "a.c", false},
        FilterCase{"*", false, true, fmInclude, "Makefile", true},
        FilterCase{"", false, true, fmInclude, "anything", true},
        // Sets, ranges, negated sets and single characters.
        FilterCase{"[a-c]?.log", false, true, fmInclude, "B1.log", true},
        FilterCase{"[a-c]?.log", false, true, fmInclude, "d1.log", false},
        FilterCase{"[!a-c]*.log", false, true, fmInclude, "d1.log", true},
        FilterCase{"[!a-c]*.log", false, true, fmInclude, "a1.log", false},
        FilterCase{"*.[ch]", false, true, fmInclude, "x.H", true},
        // Case folding beyond ASCII, and names that are not UTF-8.
        FilterCase{"ärger*", false, true, fmInclude, "ÄRGER.txt", true},
        FilterCase{"caf?.txt", false, true, fmInclude, "caf\xe9.txt", true},
        // Regular expressions match anywhere, without regard to case.
        FilterCase{"^~", true, true, fmInclude, "~lock.doc", true},
        FilterCase{"^~", true, true, fmInclude, "a~lock.doc", false},
        FilterCase{"\\.DOCX?$", true, true, fmInclude, "a.docx", true},
        FilterCase{"", true, true, fmInclude, "x", true},
        // Folder filters are stored unchanged.
        FilterCase{"temp", false, false, fmInclude, "Temp", true},
        FilterCase{"temp", false, false, fmInclude, "Temp2", false},
        FilterCase{"temp*|cache", false, false, fmExclude, "Temporary", false}));

// File filters get ".*" appended to each mask without an extension, also after "+" and behind a
// path, so "report" becomes "report.*"; folder filters are kept as written, and SetSeparator(";")
// makes "a;b" a list of two names.
TEST(TextFilter, StoredForm) {
    TTextFilter file(true, true);
    file.SetFilter("report|*.doc|+x|dir/name");
    EXPECT_EQ(file.Filter(), "report.*|*.doc|+x.*|dir/name.*");
    TTextFilter folder(false, true);
    folder.SetFilter("temp");
    EXPECT_EQ(folder.Filter(), "temp");
    folder.SetSeparator(";");
    folder.SetFilter("a;b");
    EXPECT_TRUE(folder.MatchesFilter("b"));
    folder.SetMode(fmInclude);
    // "b" was checked before any mode was set; under fmInclude a name not in the list fails.
    EXPECT_FALSE(folder.MatchesFilter("c"));
    EXPECT_EQ(folder.MatchAll(), "*");
}

TEST(TextFilter, IllegalTextFallsBackToEverything) {
    TTextFilter re(true, true);
    re.SetRegular(true);
    re.SetMode(fmInclude);
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
    // EFilterError.
    EXPECT_THROW(
        try { re.SetFilter("(abc"); } catch (const EFilterError& e) {
            EXPECT_STREQ(e.what(), "Illegal regular expression!");
            throw;
        },
        EFilterError);
    // After the failed regex the filter becomes ".", which matches any name.
    EXPECT_EQ(re.Filter(), ".");
    EXPECT_TRUE(re.MatchesFilter("anything"));

    TTextFilter mask(true, true);
    mask.SetMode(fmInclude);
    // The bad masks are an unclosed set in the second of two masks, an empty set and a reversed
    // range; after each, the same filter falls back to "*", whatever the previous attempt left.
    for (const char* bad : {"a|[abc", "[]x", "[z-a]"}) {
        try {
            mask.SetFilter(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const EFilterError& e) {
            EXPECT_STREQ(e.what(), "Illegal mask!");
        }
        EXPECT_EQ(mask.Filter(), "*");
        EXPECT_TRUE(mask.MatchesFilter("x"));
    }
}

TEST(TextFilter, CaseSensitiveRegexAndAssign) {
    TTextFilter exact(true, false);
    exact.SetRegular(true);
    exact.SetMode(fmInclude);
    exact.SetFilter("^A");
    EXPECT_FALSE(exact.MatchesFilter("abc"));
    // Assign takes over the regex flag and the text from exact, so the copy matches "Abc" by the
    // same case-sensitive pattern; Reset then gives fmOff and "*".
    TTextFilter copy(true, false);
    copy.Assign(exact);
    EXPECT_TRUE(copy.Regular());
    EXPECT_TRUE(copy.MatchesFilter("Abc"));
    copy.Reset();
    EXPECT_EQ(copy.Mode(), fmOff);
    EXPECT_EQ(copy.Filter(), "*");
}

TEST(MatchesMask, Table) {
    bool legal = true;
    // "-" alone in a set is literal, "*" crosses a line break, an unclosed set fails and clears
    // legal, and regex characters such as ".", "(" and "+" match themselves.
    EXPECT_TRUE(MatchesMask("a-b", "?[-]b"));
    EXPECT_TRUE(MatchesMask("line\nbreak", "line*"));
    EXPECT_FALSE(MatchesMask("abc", "[ab", &legal));
    EXPECT_FALSE(legal);
    EXPECT_TRUE(MatchesMask("a.b(c)+", "a.b(c)+", &legal));
    EXPECT_TRUE(legal);
}

} // namespace
} // namespace tx
