// Our gzip copies read back through gzip, and files written by gzip and pigz expand
// through our worker.

#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipThread.h"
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

struct Sample {
    std::string name, content;
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"empty.txt", ""},
        {"letter.txt", test::SampleText(700000)},
        {"random.bin", test::RandomBytes(1100000)},
        {"\xCE\xA9mega.txt", "greek name\n"},
        {"\xC3\x84rger.txt", "ansi name\n"},
    };
    return samples;
}

TEST(GZipPeer, OurCopiesPassGzip) {
    TempDir dir;
    for (const auto& s : Samples()) {
        std::string src = dir.File(s.name), gz = src + ".gz";
        WriteBytes(src, s.content);
        // The worker compresses src into gz; the ASSERT stops at the first sample the worker fails
        // on, since every later check reads gz.
        TGZipThread worker(src, gz, nullptr, 65536);
        ASSERT_EQ(RunWorker(worker), 0u) << s.name;
        // gzip -t checks the whole stream; stderr is merged in so a failure message lands in the
        // captured output.
        EXPECT_EQ(Shell("gzip -t " + Quote(gz) + " 2>&1"), 0) << s.name;
        std::string out;
        // gzip -dc writes the expanded bytes to stdout, captured in out, which must equal the
        // original content byte for byte.
        EXPECT_EQ(Shell("gzip -dc " + Quote(gz), &out), 0);
        EXPECT_EQ(out, s.content) << s.name;
        std::string listing;
        // The verbose listing prints the uncompressed size gzip reads from the trailer, so finding
        // the content size in it checks our length field.
        Shell("gzip -lv " + Quote(gz), &listing);
        EXPECT_NE(listing.find(std::to_string(s.content.size())), std::string::npos) << listing;
    }
}

TEST(GZipPeer, FilesOfGzipAndPigzExpand) {
    TempDir dir;
    // -n keeps name and time out of the header, and the last command feeds the file through a "<"
    // redirect so gzip reads stdin and stores no name.
    const std::vector<std::string> tools = {"gzip -6 -c", "gzip -9 -n -c", "pigz -c",
                                            "gzip -1 -c <"};
    for (const auto& s : Samples()) {
        WriteBytes(dir.File("in"), s.content);
        for (const auto& tool : tools) {
            std::string gz = dir.File("peer.gz"), out = dir.File("out");
            // The command is the tool, the quoted input and a redirect into peer.gz, so the "<"
            // tool reads the input from stdin.
            ASSERT_EQ(Shell(tool + " " + Quote(dir.File("in")) + " > " + Quote(gz)), 0) << tool;
            TGUnZipThread worker(gz, out, nullptr, 65536);
            // out and peer.gz are reused for every tool and sample, so from the second round on
            // out already exists.
            worker.SetOverwrite(true);
            ASSERT_EQ(RunWorker(worker), 0u) << tool << " " << s.name;
            EXPECT_EQ(ReadBytes(out), s.content) << tool << " " << s.name;
        }
    }
}

TEST(GZipPeer, StoredTimeComesBack) {
    TempDir dir;
    WriteBytes(dir.File("t.txt"), "time");
    // touch sets the modification time and gzip -k keeps t.txt while storing that time in
    // t.txt.gz.
    ASSERT_EQ(Shell("touch -d '2021-03-04 05:06:07 UTC' " + Quote(dir.File("t.txt")) +
                    " && gzip -k " + Quote(dir.File("t.txt"))),
              0);
    TGUnZipThread worker(dir.File("t.txt.gz"), dir.File("back.txt"));
    ASSERT_EQ(RunWorker(worker), 0u);
    TFileData d;
    GetFileData(dir.File("back.txt"), d);
    // The restored file's write time, converted to Unix seconds, must equal the time touch set, so
    // the stored header time is applied on expansion.
    EXPECT_EQ(FileTimeToUnix(d.TimeStamps.LastWriteTime), 1614834367);
}

} // namespace
} // namespace tx
