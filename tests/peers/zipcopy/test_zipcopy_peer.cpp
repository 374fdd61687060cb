// Single-entry zip copies pass unzip and 7z and extract to the same bytes and name.

#include "formats/ExtFileTools/WinCopyThread.h"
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

// One copy to make; compress chooses between a compressed and a stored entry.
struct Case {
    std::string name;
    std::string content;
    bool compress;
};

TEST(ZipCopyPeer, UnzipAnd7zReadOurArchives) {
    // The same text appears once compressed and once stored, beside an empty file and two names
    // outside ASCII.
    const std::vector<Case> cases = {
        {"report.txt", test::SampleText(600000), true},
        {"report.txt", test::SampleText(600000), false},
        {"empty.txt", "", true},
        {"M\xC3\xBCller.txt", "code page 437\n", true},
        {"\xCE\xA9-\xE2\x82\xAC.txt", "UTF-8 name\n", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string src = dir.File(c.name), zip = dir.File("copy.zip");
        WriteBytes(src, c.content);
        // The two option sets differ only in coCompress.
        TCopyOptions options =
            c.compress
                ? TCopyOptions{coZipCompress, coCompress, coOverwrite, coAttributes, coTimeStamp}
                : TCopyOptions{coZipCompress, coOverwrite, coAttributes, coTimeStamp};
        TWinCopyThread worker(src, zip, nullptr, options, 65536);
        ASSERT_EQ(RunWorker(worker), 0u) << c.name;
        std::string log;
        // stderr is merged into log, and the log must also be free of the word "warning".
        EXPECT_EQ(Shell("unzip -t " + Quote(zip) + " 2>&1", &log), 0) << log;
        EXPECT_EQ(log.find("warning"), std::string::npos) << log;
        EXPECT_EQ(Shell("7z t " + Quote(zip) + " 2>&1", &log), 0) << log;
        std::string out;
        // unzip -p writes the entry's bytes to stdout, captured in out.
        EXPECT_EQ(Shell("unzip -p " + Quote(zip), &out), 0);
        EXPECT_EQ(out, c.content) << c.name;
        std::string x = dir.File("x");
        // unzip extracts into x, and 7z (-y answering yes to prompts) into x/7, both from the same
        // archive.
        ASSERT_EQ(Shell("mkdir " + Quote(x) + " && cd " + Quote(x) + " && unzip -q " + Quote(zip) +
                        " && 7z x -y -o7 " + Quote(zip) + " >/dev/null"),
                  0);
        // Reading the file under c.name checks that each tool restored the stored name as well as
        // the bytes.
        EXPECT_EQ(ReadBytes(x + "/" + c.name), c.content) << "unzip: " << c.name;
        EXPECT_EQ(ReadBytes(x + "/7/" + c.name), c.content) << "7z: " << c.name;
    }
}

} // namespace
} // namespace tx
