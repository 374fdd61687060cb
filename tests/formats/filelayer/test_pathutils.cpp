/*
 * Checks the path string helpers on fixed inputs, plus NearestExistingDirectory against a
 * temporary directory. String results are collected in a table of named lambdas so a failing row
 * reports its label. The expected results show the rules the helpers keep. Only the last path part
 * has an extension, and a name starting with a dot with no further dot has none. Path comparisons
 * are case sensitive and split only at separators, while extension checks ignore case.
 */
#include "formats/PathUtils.h"
#include "tests/common/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace tx {
namespace {

// Each row delays its call in a lambda, so one loop can run and label every helper regardless of
// its arguments.
struct PathCase {
    const char* what;
    std::function<std::string()> call;
    std::string expected;
};

TEST(PathUtils, StringFunctions) {
    // Edge rows include the empty string and the root "/" for each helper. Rows where the second
    // argument is absolute, or the relative path climbs above the top, come back unchanged.
    const std::vector<PathCase> cases = {
        {"trailing added", [] { return IncludeTrailingPathDelimiter("/a/b"); }, "/a/b/"},
        {"trailing kept", [] { return IncludeTrailingPathDelimiter("/a/"); }, "/a/"},
        {"empty stays empty", [] { return IncludeTrailingPathDelimiter(""); }, ""},
        {"exclude keeps root", [] { return ExcludeTrailingPathDelimiter("/"); }, "/"},
        {"extension of last part only", [] { return RemoveExtension("/a.d/file"); }, "/a.d/file"},
        {"double extension", [] { return RemoveExtension("x/r.tar.gz"); }, "x/r.tar"},
        {"hidden name has none", [] { return RemoveExtension("/h/.profile"); }, "/h/.profile"},
        {"hidden with ext", [] { return ExtractFileExt("/h/.profile.gz"); }, ".gz"},
        {"change ext", [] { return ChangeExtension("a/b.txt", ".gz"); }, "a/b.gz"},
        {"change ext no dot", [] { return ChangeExtension("a/b", "gz"); }, "a/b.gz"},
        {"empty ext removes", [] { return ChangeExtension("a/b.txt", ""); }, "a/b"},
        {"empty path", [] { return ChangeExtension("", "gz"); }, ""},
        {"add path", [] { return AddPath("/a", "b"); }, "/a/b"},
        {"add path trailing", [] { return AddPath("/a/", "b"); }, "/a/b"},
        {"add empty name", [] { return AddPath("/a", ""); }, "/a"},
        {"add to empty dir", [] { return AddPath("", "b"); }, "b"},
        {"mask gets ext", [] { return CombineWithMask("/d", "*", "gz"); }, "/d/*.gz"},
        {"mask with dot", [] { return CombineWithMask("/d", "a.*", "gz"); }, "/d/a.*"},
        {"absolute mask", [] { return CombineWithMask("/d", "/x/*", ".z"); }, "/x/*.z"},
        {"no dir", [] { return CombineWithMask("", "*", "z"); }, "*.z"},
        {"parent", [] { return ParentDirectory("/a/b/c/"); }, "/a/b"},
        {"parent of top entry", [] { return ParentDirectory("/a"); }, "/"},
        {"parent of bare name", [] { return ParentDirectory("a"); }, ""},
        {"relative equal", [] { return MakeRelativePath("/a/b", "/a/b/"); }, ""},
        {"relative below", [] { return MakeRelativePath("/a/b/", "/a/b/c/d"); }, "c/d"},
        {"relative outside", [] { return MakeRelativePath("/a/b", "/a/bc/d"); }, "/a/bc/d"},
        {"expand absolute", [] { return ExpandRelativePath("/a", "/x/../y"); }, "/x/../y"},
        {"expand dots", [] { return ExpandRelativePath("/a/b", "../c/./d"); }, "/a/c/d"},
        {"expand above top", [] { return ExpandRelativePath("/a", "../../x"); }, "../../x"},
        {"common", [] { return CommonPath("/a/bc/x", "/a/bd/x"); }, "/a/"},
        {"common whole", [] { return CommonPath("/a/b", "/a/b/c"); }, "/a/b/"},
        {"common none", [] { return CommonPath("a/x", "b/x"); }, ""},
        {"case counts", [] { return CommonPath("/A/x", "/a/x"); }, "/"},
        {"without drive", [] { return PathWithoutDrive("/home/ann"); }, "home/ann"},
        {"relative without drive", [] { return PathWithoutDrive("home"); }, "home"},
    };
    // A row's label goes with a failure, so a wrong result names its case.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST(PathUtils, Tests) {
    EXPECT_TRUE(IsSubPath("/a/b/c", "/a/b"));
    EXPECT_TRUE(IsSubPath("/a/b", "/a/b/"));
    // "/a/bc" is not below "/a/b": a match must end at a separator, not in the middle of a name.
    EXPECT_FALSE(IsSubPath("/a/bc", "/a/b"));
    // Case differences make paths unrelated.
    EXPECT_FALSE(IsSubPath("/A/b/c", "/a/b"));
    EXPECT_FALSE(IsRealEntry("."));
    EXPECT_FALSE(IsRealEntry(".."));
    // Only the exact names "." and ".." are excluded.
    EXPECT_TRUE(IsRealEntry("...x"));
    EXPECT_TRUE(HasExtension("REPORT.GZ", "gz"));
    EXPECT_TRUE(HasExtension("a.Gze", ".gze"));
    EXPECT_FALSE(HasExtension("a.gze", "gz"));
    // A bare name with no dot has no extension, even when it equals the extension asked for.
    EXPECT_FALSE(HasExtension("gz", "gz"));
}

TEST(PathUtils, ShortenForDisplay) {
    const std::string p = "/home/ann/documents/letters/2024/letter.txt"; // 43 characters
    // Returned unchanged when it fits, and also when the limit is too small to shorten sensibly
    // (3).
    EXPECT_EQ(ShortenPathForDisplay(p, 43), p);
    EXPECT_EQ(ShortenPathForDisplay(p, 3), p);
    // At 42 the last directory, "2024" (4 characters), is replaced by "..." (3 characters), which
    // brings 43 down to 42.
    EXPECT_EQ(ShortenPathForDisplay(p, 42), "/home/ann/documents/letters/.../letter.txt");
    // Dropping "letters" alone would give 34 characters, still over 30, so "documents" goes too,
    // leaving 24.
    EXPECT_EQ(ShortenPathForDisplay(p, 30), "/home/ann/.../letter.txt");
    EXPECT_EQ(ShortenPathForDisplay(p, 15), "/.../letter.txt");
    EXPECT_EQ(ShortenPathForDisplay(p, 14), ".../letter.txt");
    // When even ".../letter.txt" (14 characters) is too long, the tail of the file name is kept
    // behind "...". This makes the result exactly 10 characters.
    EXPECT_EQ(ShortenPathForDisplay(p, 10), "...ter.txt");
}

TEST(PathUtils, NearestExistingDirectory) {
    test::TempDir dir;
    // The deepest existing ancestor is returned without a trailing separator, which is also
    // stripped from an existing input.
    EXPECT_EQ(NearestExistingDirectory(dir.File("x/y/z"), "/fallback"), dir.Path().string());
    EXPECT_EQ(NearestExistingDirectory(dir.Path().string() + "/", "/fallback"),
              dir.Path().string());
    // When nothing along the path exists, or the path is empty, the fallback is returned.
    EXPECT_EQ(NearestExistingDirectory("no/such/relative", "/fallback"), "/fallback");
    EXPECT_EQ(NearestExistingDirectory("", "/fallback"), "/fallback");
}

} // namespace
} // namespace tx
