// A schedule restore into new folders copies small files ahead of the run on other
// threads and renames them into place in order. A stop, or a file that cannot be read,
// must leave exactly what a file-by-file restore leaves: the files before it in place,
// nothing after it, no temporary file, the log in order, and no success reported.

#include "formats/FileTimes.h"
#include "restore/run/RestoreRun.h"
#include "tests/common/Unprivileged.h"
#include "tests/restore/run/RunFixture.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using Test::ScriptedPrompts;
using Test::TempTree;
using Test::TreeNames;

constexpr int kFiles = 150; // more than the queue holds
constexpr int kAt = 40;     // the file the case is about
constexpr int64_t kStoredTime = 1700000000;

class WatchingPrompts : public ScriptedPrompts {
public:
    std::function<void(const std::string&)> OnShowFile;
    void ShowFile(const std::string& name) override {
        if (OnShowFile && !name.empty())
            OnShowFile(name);
    }
};

std::string Name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "sub/f%03d.txt", n);
    return name;
}

std::string Data(int n) {
    return "stored " + std::to_string(n);
}

enum class Fault { Stop, Unreadable };
struct FaultCase {
    const char* Name;
    Fault What;
};

class QueuedFiles : public ::testing::TestWithParam<FaultCase> {};

TEST_P(QueuedFiles, LeaveWhatAFileByFileRestoreLeaves) {
    const Fault fault = GetParam().What;
    test::RunUnprivileged([fault] {
        TempTree t;
        for (int n = 0; n < kFiles; ++n)
            t.Write("backup/full/" + Name(n), Data(n), kStoredTime);
        if (fault == Fault::Unreadable) {
            ASSERT_EQ(chmod(t.Path("backup/full/" + Name(kAt)).c_str(), 0), 0);
        }
        WatchingPrompts prompts;
        TRestoreRun run(prompts, "test", "test");
        std::vector<std::string> shown;
        // What a file-by-file restore has put in place by the time the next file is shown.
        auto inPlace = [&](int n) {
            bool failed = fault == Fault::Unreadable && n == kAt;
            return n < static_cast<int>(shown.size()) && !failed ? Data(n) : "";
        };
        prompts.OnShowFile = [&](const std::string& name) {
            if (name.rfind("sub/", 0) != 0) // the scan's own texts
                return;
            for (int n = 0; n < kFiles; ++n)
                if (TempTree::Read(t.Path("target/" + Name(n))) != inPlace(n))
                    ADD_FAILURE() << "when " << name << " is shown: " << Name(n) << " holds \""
                                  << TempTree::Read(t.Path("target/" + Name(n))) << '"';
            shown.push_back(name);
            if (fault == Fault::Stop && name == Name(kAt))
                run.Stop();
        };
        run.LogFile = t.Path("restore.log");
        run.Options.Overwrite.Mode = omAlways;
        run.Options.Schedule.RestDay = UnixToLocalDateTime(time(nullptr));
        run.RunSchedule(t.Path("backup"), t.Path("target"));

        std::vector<std::string> expected{"sub"};
        for (int n = 0; n < kFiles; ++n)
            if (fault == Fault::Stop ? n <= kAt : n != kAt)
                expected.push_back(Name(n));
        EXPECT_EQ(TreeNames(t.Path("target")), expected);
        for (size_t i = 1; i < expected.size(); ++i)
            EXPECT_EQ(TempTree::Read(t.Path("target/" + expected[i])),
                      Data(std::stoi(expected[i].substr(5))));
        std::string log = TempTree::Read(t.Path("restore.log"));
        std::string restoreLine = "Restore: " + Name(kAt) + " to ";
        size_t at = log.find(restoreLine);
        ASSERT_NE(at, std::string::npos);
        std::string next = log.substr(log.find('\n', at) + 1);
        if (fault == Fault::Stop) {
            EXPECT_EQ(shown.size(), size_t(kAt + 1));
            EXPECT_EQ(run.ErrorCount(), 0u);
            ASSERT_EQ(prompts.Infos.size(), 1u);
            EXPECT_EQ(prompts.Infos[0].rfind(std::to_string(kAt + 1) + " of " +
                                                 std::to_string(kFiles) + " files restored",
                                             0),
                      0u)
                << prompts.Infos[0];
        } else {
            EXPECT_EQ(shown.size(), size_t(kFiles));
            EXPECT_EQ(run.ErrorCount(), 1u);
            EXPECT_TRUE(prompts.Infos.empty());
            // The file's error follows its own line, before the next file's.
            EXPECT_EQ(next.rfind("  *** ", 0), 0u) << next.substr(0, 80);
            EXPECT_NE(prompts.DetailText.find(std::to_string(kFiles - 1) + " of " +
                                              std::to_string(kFiles) + " files restored"),
                      std::string::npos)
                << prompts.DetailText;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Restore, QueuedFiles,
                         ::testing::Values(FaultCase{"Stop", Fault::Stop},
                                           FaultCase{"Unreadable", Fault::Unreadable}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx
