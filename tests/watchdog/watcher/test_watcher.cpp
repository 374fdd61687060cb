// The folder watcher on a real temporary tree: what each change reports, in order.

#include "tests/watchdog/WatchdogFixture.h"
#include "watchdog/DirectoryWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace tx {
namespace {

using test::DeliverUntil;
using test::MakeFolder;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Runs a real TDirectoryWatch on a temporary folder and records every reported action with its
// relative name, plus any errors, through handlers the fixture installs. Tests wait for events by
// pumping the event queue, either with DeliverUntil and a condition or with Settle, which ends on
// a marker file's event and then erases the markers. A table of file operations checks the events
// each produces under a chosen set of actions. Other tests cover a watch without subfolders, a
// deleted root and switching to a folder that differs only in letter case. They also cover
// refusing a missing or blank folder, passing the watch limit and silence after Stop.
struct Event {
    TWatchAction action;
    std::string name;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    // The action is printed as its number, so a failed comparison still shows every event.
    return out << "{" << static_cast<int>(e.action) << " " << e.name << "}";
}

class WatcherTest : public testing::Test {
protected:
    WatcherTest() {
        MakeFolder(Root());
        FWatch.SetDirectory(Root());
        FWatch.SetOnNotify(
            [this](TDirectoryWatch&, int id, TWatchAction action, const std::string& name) {
                // Every notification must carry the id 7 given to the watcher at construction.
                EXPECT_EQ(id, 7);
                FEvents.push_back({action, name});
            });
        FWatch.SetOnError([this](TDirectoryWatch&, int code, const std::string& text) {
            FErrors.push_back({code, text});
        });
    }
    std::string Root() const { return FDir.File("data"); }
    std::string In(const std::string& name) const { return Root() + "/" + name; }
    // Writes a marker file and waits for its event, so that everything before it arrived.
    void Settle() {
        WriteBytes(In("marker"), "m");
        ASSERT_TRUE(DeliverUntil(
            FQueue, [this] { return !FEvents.empty() && FEvents.back().name == "marker"; }));
        // Every marker event is erased, since one write can report both added and modified for it.
        std::erase_if(FEvents, [](const Event& e) { return e.name == "marker"; });
    }

    TempDir FDir;
    TEventQueue FQueue;
    // FWatch is declared after FQueue, so the queue it takes already exists.
    TDirectoryWatch FWatch{7, FQueue};
    std::vector<Event> FEvents;
    std::vector<std::pair<int, std::string>> FErrors;
};

// before prepares files ahead of Start, so they appear in no expected list; change runs while
// watching; expected is compared after duplicates and folder modifications are removed.
struct ChangeCase {
    const char* name;
    std::function<void(const std::string& root)> before; // before the watch starts
    std::function<void(const std::string& root)> change;
    TWatchActions actions;
    std::vector<Event> expected;
};

// A file written once reports added and then one modified. A rename reports the old name before
// the new, even into a subfolder. A folder made and filled at once, or moved in from outside, has
// each entry reported as added.
const std::vector<ChangeCase> kChanges = {
    {"AddedFileIsAddedThenModifiedOnce",
     nullptr,
     [](const std::string& r) { WriteBytes(r + "/a.txt", "one"); },
     kAllWatchActions,
     {{waAdded, "a.txt"}, {waModified, "a.txt"}}},
    {"ModifiedFile",
     [](const std::string& r) { WriteBytes(r + "/a.txt", "one"); },
     [](const std::string& r) { WriteBytes(r + "/a.txt", "two"); },
     kAllWatchActions,
     {{waModified, "a.txt"}}},
    {"RemovedFile",
     [](const std::string& r) { WriteBytes(r + "/a.txt", "one"); },
     [](const std::string& r) { fs::remove(r + "/a.txt"); },
     kAllWatchActions,
     {{waRemoved, "a.txt"}}},
    {"RenameGivesOldThenNew",
     [](const std::string& r) { WriteBytes(r + "/a.txt", "one"); },
     [](const std::string& r) { fs::rename(r + "/a.txt", r + "/b.txt"); },
     kAllWatchActions,
     {{waRenamedOld, "a.txt"}, {waRenamedNew, "b.txt"}}},
    {"RenameIntoSubFolder",
     [](const std::string& r) {
         WriteBytes(r + "/a.txt", "one");
         MakeFolder(r + "/sub");
     },
     [](const std::string& r) { fs::rename(r + "/a.txt", r + "/sub/a.txt"); },
     kAllWatchActions,
     {{waRenamedOld, "a.txt"}, {waRenamedNew, "sub/a.txt"}}},
    {"FileInNewSubFolderRightAfterIt",
     nullptr,
     [](const std::string& r) {
         MakeFolder(r + "/new/deeper");
         WriteBytes(r + "/new/deeper/x.txt", "x");
     },
     TWatchActions{waAdded},
     {{waAdded, "new"}, {waAdded, "new/deeper"}, {waAdded, "new/deeper/x.txt"}}},
    {"OnlyAddedActionsReachTheHandler",
     [](const std::string& r) { WriteBytes(r + "/old", "1"); },
     [](const std::string& r) {
         fs::remove(r + "/old");
         WriteBytes(r + "/new", "2");
         fs::rename(r + "/new", r + "/newer");
     },
     TWatchActions{waAdded},
     {{waAdded, "new"}}},
    {"FolderMovedInIsReadAtOnce",
     nullptr,
     [](const std::string& r) {
         const std::string outside = r + "/../outside";
         MakeFolder(outside + "/inner");
         WriteBytes(outside + "/inner/f.txt", "f");
         fs::rename(outside, r + "/moved");
     },
     TWatchActions{waAdded},
     {{waAdded, "moved"}, {waAdded, "moved/inner"}, {waAdded, "moved/inner/f.txt"}}},
};

class WatcherChanges : public WatcherTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(WatcherChanges, ReportsTheChange) {
    const ChangeCase& c = GetParam();
    if (c.before)
        c.before(Root());
    // A row whose action set has no bits watches every action.
    FWatch.SetWatchActions(c.actions.Bits() ? c.actions : kAllWatchActions);
    FWatch.Start();
    c.change(Root());
    Settle();
    // A folder's own content may be reported both by its scan and by its events; a folder
    // whose entries change may be reported as modified.
    std::vector<Event> unique;
    for (const Event& e : FEvents)
        if (std::find(unique.begin(), unique.end(), e) == unique.end() &&
            !(e.action == waModified && fs::is_directory(In(e.name))))
            unique.push_back(e);
    // With only added actions, a folder's scan and its own notifications may interleave, so names
    // are sorted before comparing; other rows keep the reported order.
    if (c.actions == TWatchActions{waAdded})
        std::sort(unique.begin(), unique.end(),
                  [](const Event& a, const Event& b) { return a.name < b.name; });
    EXPECT_EQ(unique, c.expected);
    // No row may trigger the error handler.
    EXPECT_TRUE(FErrors.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WatcherChanges, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// With subtrees off only the root is watched, so no name may contain "deep", while top.txt must be
// reported as modified.
TEST_F(WatcherTest, WithoutSubTreeAChangeInASubFolderIsNotReported) {
    MakeFolder(In("sub"));
    FWatch.SetWatchSubTree(false);
    FWatch.Start();
    WriteBytes(In("sub/deep.txt"), "d");
    WriteBytes(In("top.txt"), "t");
    Settle();
    for (const Event& e : FEvents)
        EXPECT_EQ(e.name.find("deep"), std::string::npos) << e;
    EXPECT_NE(std::find(FEvents.begin(), FEvents.end(), Event{waModified, "top.txt"}),
              FEvents.end());
}

// Removing the root must end with an error whose text names the root; Stop afterwards leaves the
// watcher stopped.
TEST_F(WatcherTest, DeletedWatchedFolderEndsWithAnError) {
    FWatch.Start();
    fs::remove_all(Root());
    ASSERT_TRUE(DeliverUntil(FQueue, [this] { return !FErrors.empty(); }));
    EXPECT_NE(FErrors[0].second.find(Root()), std::string::npos) << FErrors[0].second;
    FWatch.Stop();
    EXPECT_FALSE(FWatch.Running());
}

// Data and data are separate folders here, so once the watch moves to Data a write in data must
// not be reported, while one in Data is.
TEST_F(WatcherTest, OtherLetterCaseIsAnotherFolder) {
    MakeFolder(FDir.File("Data"));
    int changes = 0;
    FWatch.SetOnChange([&](TDirectoryWatch&) { ++changes; });
    FWatch.Start();
    FWatch.SetDirectory(FDir.File("Data"));
    EXPECT_EQ(changes, 4); // started; then stopped, started and changed
    EXPECT_EQ(FWatch.Directory(), FDir.File("Data"));
    WriteBytes(In("lower.txt"), "l");
    WriteBytes(FDir.File("Data/upper.txt"), "u");
    ASSERT_TRUE(DeliverUntil(FQueue, [this] {
        return std::find(FEvents.begin(), FEvents.end(), Event{waModified, "upper.txt"}) !=
               FEvents.end();
    }));
    for (const Event& e : FEvents)
        EXPECT_NE(e.name, "lower.txt");
}

// A folder that does not exist makes Start throw with a message about creating the file handle and
// leaves the watcher stopped; a name of blanks throws as well.
TEST_F(WatcherTest, StartRefusesAMissingOrEmptyFolder) {
    FWatch.SetDirectory(FDir.File("missing"));
    try {
        FWatch.Start();
        FAIL() << "a missing folder started";
    } catch (const EWatchError& e) {
        EXPECT_NE(std::string(e.what()).find("Error trying to create file handle for"),
                  std::string::npos);
    }
    EXPECT_FALSE(FWatch.Running());
    FWatch.SetDirectory("  ");
    EXPECT_THROW(FWatch.Start(), EWatchError);
}

// With a limit of 3 watches and six subfolders plus the root, the watcher reports an error
// mentioning max_user_watches but keeps running, and Settle proves that root events still arrive.
TEST_F(WatcherTest, TreeBeyondTheWatchLimitIsReportedAndTheRestGoesOn) {
    for (int i = 0; i < 6; ++i)
        MakeFolder(In("f" + std::to_string(i)));
    FWatch.SetWatchLimit(3);
    FWatch.Start();
    ASSERT_TRUE(DeliverUntil(FQueue, [this] { return !FErrors.empty(); }));
    EXPECT_NE(FErrors[0].second.find("max_user_watches"), std::string::npos) << FErrors[0].second;
    Settle();
    EXPECT_TRUE(FWatch.Running());
}

// The write happens while watching, but Stop comes before the queue is pumped; nothing queued
// before Stop may reach the handler afterwards.
TEST_F(WatcherTest, NoEventAfterStop) {
    FWatch.Start();
    WriteBytes(In("late.txt"), "x");
    FWatch.Stop();
    test::DeliverUntilQuiet(FQueue, 100);
    EXPECT_TRUE(FEvents.empty());
}

} // namespace
} // namespace tx
