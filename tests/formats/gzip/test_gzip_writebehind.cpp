// Output written on a second thread while the next is inflated (large gzip copies and
// deflated entries): the bytes arrive whole and in order, the first failed write ends the
// writing and fails the file, and a stop ends the writing before the worker ends.

#include "formats/ExtFileTools/GUnZipThread.h"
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

class LargeGzip : public ::testing::Test {
protected:
    void SetUp() override {
        // Noise between text, so the deflate data is well above the size from which the
        // output is written behind.
        content_ =
            test::SampleText(1 << 20) + test::RandomBytes(6 << 20) + test::SampleText(1 << 20, 7);
        test::WriteBytes(dir_.File("big"), content_);
        ASSERT_EQ(test::Shell("gzip -6 -k " + test::Quote(dir_.File("big"))), 0);
    }

    test::TempDir dir_;
    std::string content_;
};

TEST_F(LargeGzip, GzipsFileComesBackWhole) {
    TGUnZipThread worker(dir_.File("big.gz"), dir_.File("out"), nullptr, kBuf);
    ASSERT_EQ(test::RunWorker(worker), 0u);
    EXPECT_TRUE(test::ReadBytes(dir_.File("out")) == content_);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        test::RedirectedWorker<TGUnZipThread> worker(dir_.File("big.gz"), dir_.File("x"), nullptr,
                                                     kBuf);
        worker.make = [&] { return std::make_unique<test::FailingStream>(c.Limit, c.Mode); };
        EXPECT_EQ(test::RunWorker(worker), c.Code);
        EXPECT_EQ(worker.SysErrorMsg(), SystemErrorText(c.Errno));
    }
}

TEST_F(LargeGzip, StopEndsTheWritingBeforeTheWorkerDoes) {
    // The caller removes what a stopped worker leaves; nothing may land in it later.
    TGUnZipThread worker(dir_.File("big.gz"), dir_.File("stopped"), nullptr, kBuf);
    worker.SetOnProgress([&](TFileAction, int64_t count, bool) {
        if (count > 3 << 20)
            worker.CancelThread();
    });
    EXPECT_EQ(test::RunWorker(worker), 0x3080u);
    const std::string left = test::ReadBytes(dir_.File("stopped"));
    EXPECT_LT(left.size(), content_.size());
    EXPECT_TRUE(content_.compare(0, left.size(), left) == 0); // the file's start, in order
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::ReadBytes(dir_.File("stopped")).size(), left.size());
}

} // namespace
} // namespace tx
