/*
 * Checks that gzip expansion handles files with several members, each a complete gzip stream, by
 * making them with the system's gzip, cat, head and pigz through a shell. Each file is expanded
 * with TGUnZipThread run to completion, and the output is compared with the bytes that went in.
 * Trailing zero bytes after the last member are accepted. A damaged later member must make the
 * worker report a corrupt or header error instead of producing a shorter file.
 */
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/FileErrors.h"
#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/WorkerRun.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using test::Quote;
using test::ReadBytes;
using test::RunWorker;
using test::Shell;
using test::TempDir;
using test::WriteBytes;

// Gzip files of several members, as other programs make them, against the bytes they hold.
struct MemberCase {
    const char* name;
    // The shell command runs inside the temporary directory and must leave out.gz there.
    const char* command; // turns a, b (and c, the bytes of a then b) into out.gz
    // True when the expected output is a followed by b, false when it is a alone.
    bool twoParts;
};

class GzipMembers : public testing::TestWithParam<MemberCase> {};

TEST_P(GzipMembers, ExpandEveryMember) {
    TempDir dir;
    std::string a = test::SampleText(300000);
    // A size that is not a round number, plus a marker at the end, shows whether the last bytes of
    // the second member arrive.
    std::string b = test::SampleText(70001) + "tail";
    WriteBytes(dir.File("a"), a);
    WriteBytes(dir.File("b"), b);
    WriteBytes(dir.File("c"), a + b);
    ASSERT_EQ(Shell("cd " + Quote(dir.Path().string()) + " && " + GetParam().command), 0);
    TGUnZipThread worker(dir.File("out.gz"), dir.File("out"), nullptr, 16384);
    // RunWorker's result is the worker's error code; 0 means success.
    ASSERT_EQ(RunWorker(worker), 0u);
    EXPECT_EQ(ReadBytes(dir.File("out")), GetParam().twoParts ? a + b : a);
}

INSTANTIATE_TEST_SUITE_P(
    Gzip, GzipMembers,
    testing::Values(
        MemberCase{"gzip", "gzip -c a > out.gz", false},
        MemberCase{"cat", "gzip -c a > a.gz && gzip -nc b > b.gz && cat a.gz b.gz > out.gz", true},
        MemberCase{"cat_with_zero_padding",
                   "gzip -c a > a.gz && gzip -c b > b.gz && cat a.gz b.gz > out.gz && "
                   "head -c 512 /dev/zero >> out.gz",
                   true},
        MemberCase{"pigz_independent", "pigz --independent -b 128 -c c > out.gz", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged second member is corrupt, never a silently shorter file.
TEST(GzipMembersDamaged, SecondMemberIsChecked) {
    TempDir dir;
    std::string a = test::SampleText(50000);
    WriteBytes(dir.File("a"), a);
    ASSERT_EQ(Shell("cd " + Quote(dir.Path().string()) + " && gzip -c a > a.gz"), 0);
    std::string one = ReadBytes(dir.File("a.gz"));
    std::string badCrc = one;
    // The gzip trailer is a 4-byte CRC-32 followed by a 4-byte length. The byte 6 from the end
    // lies in the CRC, so the data stays intact but fails the check.
    badCrc[badCrc.size() - 6] ^= 0x55;
    // The three inputs are a second member with a bad CRC, one cut off halfway, and text that is
    // not a gzip member after the first.
    const std::string files[] = {one + badCrc, one + one.substr(0, one.size() / 2),
                                 one + "garbage after the member"};
    for (const auto& bytes : files) {
        WriteBytes(dir.File("in.gz"), bytes);
        TGUnZipThread worker(dir.File("in.gz"), dir.File("out"), nullptr, 4096);
        // Overwriting is enabled because the output from the previous pass is still there.
        worker.SetOverwrite(true);
        uint32_t code = RunWorker(worker);
        EXPECT_NE(code, 0u);
        // Only the low byte of the code is compared, accepting either a corrupt-data or a header
        // kind.
        EXPECT_TRUE((code & 0xFF) == ekCorrupt || (code & 0xFF) == ekHeader) << code;
    }
}

} // namespace
} // namespace tx
