// Output written on a second thread while the next is inflated (large gzip copies and
// deflated entries): the bytes arrive whole and in order, the first failed write ends the
// writing and fails the file, and a stop ends the writing before the worker ends.

#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipThread.h"
#include "formats/ExtFileTools/WriteBehind.h"
#include "formats/FileErrors.h"
#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/StreamFakes.h"
#include "tests/formats/WorkerRun.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tx {
namespace {

constexpr size_t kBuf = 16384;

TEST(WriteBehind, WritesInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        const char* Name;
        int FailAt; // the write that fails, -1 for none
    };
    for (const auto& c :
         {Case{"all written", -1}, Case{"first fails", 0}, Case{"tenth fails", 9}}) {
        SCOPED_TRACE(c.Name);
        std::string written;
        int writes = 0;
        uint32_t firstError = 0, finish = 0;
        {
            TWriteBehind behind(
                [&](const uint8_t* p, size_t n) -> uint32_t {
                    if (writes++ == c.FailAt)
                        return 0x3107;
                    written.append(reinterpret_cast<const char*>(p), n);
                    return 0;
                },
                8, 3);
            for (int i = 0; i < 40 && firstError == 0; ++i) {
                const std::string piece = "p" + std::to_string(i) + ";";
                std::copy(piece.begin(), piece.end(), behind.Buffer());
                firstError = behind.Put(piece.size());
            }
            finish = behind.Finish();
        }
        std::string expected;
        for (int i = 0; i < (c.FailAt < 0 ? 40 : c.FailAt); ++i)
            expected += "p" + std::to_string(i) + ";";
        EXPECT_EQ(written, expected);
        EXPECT_EQ(finish, c.FailAt < 0 ? 0u : 0x3107u);
        EXPECT_EQ(writes, c.FailAt < 0 ? 40 : c.FailAt + 1); // nothing tried after a failure
    }
}

// The same large file as gzip writes it (one member, and two joined), expanded member by
// member, and as our gzip copy, which states its size and is expanded in one stream.
class LargeGzip : public ::testing::Test {
protected:
    void SetUp() override {
        // Noise between text, so the deflate data is well above the size from which the
        // output is written behind.
        content_ =
            test::SampleText(1 << 20) + test::RandomBytes(6 << 20) + test::SampleText(1 << 20, 7);
        const size_t half = content_.size() / 2;
        test::WriteBytes(dir_.File("big"), content_);
        test::WriteBytes(dir_.File("a"), content_.substr(0, half));
        test::WriteBytes(dir_.File("b"), content_.substr(half));
        const std::string in = "cd " + test::Quote(dir_.Path().string()) + " && ";
        ASSERT_EQ(test::Shell(in + "gzip -6 -k big a b && cat a.gz b.gz >joined.gz"), 0);
        TGZipThread ours(dir_.File("big"), dir_.File("ours.gz"));
        ASSERT_EQ(test::RunWorker(ours), 0u);
    }

    std::vector<std::string> Sources() const {
        return {dir_.File("big.gz"), dir_.File("joined.gz"), dir_.File("ours.gz")};
    }

    test::TempDir dir_;
    std::string content_;
};

TEST_F(LargeGzip, ComesBackWhole) {
    for (const auto& source : Sources()) {
        SCOPED_TRACE(source);
        TGUnZipThread worker(source, dir_.File("out"), nullptr, kBuf);
        worker.SetOverwrite(true);
        ASSERT_EQ(test::RunWorker(worker), 0u);
        EXPECT_TRUE(test::ReadBytes(dir_.File("out")) == content_);
    }
}

TEST_F(LargeGzip, FullOrBrokenDestinationFailsTheFile) {
    const struct {
        size_t Limit;
        test::FailMode Mode;
        uint32_t Code;
        int Errno; // the system error the worker names
    } cases[] = {{10, test::FailMode::ShortWrite, 0x3107, ENOSPC},
                 {5 << 20, test::FailMode::ShortWrite, 0x3107, ENOSPC},
                 {5 << 20, test::FailMode::IoError, 0x3105, EIO}};
    for (const auto& source : Sources())
        for (const auto& c : cases) {
            SCOPED_TRACE(source + ", limit " + std::to_string(c.Limit));
            test::RedirectedWorker<TGUnZipThread> worker(source, dir_.File("x"), nullptr, kBuf);
            worker.make = [&] { return std::make_unique<test::FailingStream>(c.Limit, c.Mode); };
            EXPECT_EQ(test::RunWorker(worker), c.Code);
            EXPECT_EQ(worker.SysErrorMsg(), SystemErrorText(c.Errno));
        }
}

TEST_F(LargeGzip, StopEndsTheWritingBeforeTheWorkerDoes) {
    // The caller removes what a stopped worker leaves; nothing may land in it later.
    for (const auto& source : Sources()) {
        SCOPED_TRACE(source);
        const std::string out = dir_.File("stopped");
        TGUnZipThread worker(source, out, nullptr, kBuf);
        worker.SetOverwrite(true);
        worker.SetOnProgress([&](TFileAction, int64_t count, bool) {
            if (count > 3 << 20)
                worker.CancelThread();
        });
        EXPECT_EQ(test::RunWorker(worker), 0x3080u);
        const std::string left = test::ReadBytes(out);
        EXPECT_LT(left.size(), content_.size());
        EXPECT_TRUE(content_.compare(0, left.size(), left) == 0); // the file's start, in order
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(test::ReadBytes(out).size(), left.size());
    }
}

} // namespace
} // namespace tx
