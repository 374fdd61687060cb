/*
 * Tests the folder move on its own and then the whole "move profile" action. MoveFolder gets a
 * source, a target and an optional idle callback, and returns 0 or an errno value. The tests
 * compare sorted snapshots from TreeOf to check that a move carries everything over, or that a
 * failure leaves both sides as they were. MoveProfile is run against the ProfileHome fixture with
 * scripted answers: a yes/no question, then a folder dialog, then the move. On success it updates
 * the settings, the profile list and profiles.ini.
 */
#include "mailvor/FolderMove.h"
#include "tests/common/Unprivileged.h"
#include "tests/mailvor/restorerun/ProfileHome.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ProfileHomeTest;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Every entry below 'root' as "relative path" or "relative path=content" for files.
std::vector<std::string> TreeOf(const fs::path& root) {
    // A snapshot as strings makes whole trees comparable with one EXPECT_EQ. Folders appear as a
    // bare path, so an empty folder counts too. A link is recorded by its target and is not
    // followed.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string rel = entry.path().lexically_relative(root).string();
        // The link check must come first: is_regular_file follows the link, so the link to Inbox
        // would otherwise be recorded as a copy of the file's bytes.
        if (entry.is_symlink())
            rel += "->" + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            rel += "=" + ReadBytes(entry.path().string());
        entries.push_back(rel);
    }
    // Directory iteration order is unspecified, so sorting is what makes two snapshots comparable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Every move test starts from the same source tree: a file, a nested file, an empty folder, a
// relative link, and prefs.js with mode 0600 and an old write time.
class FolderMoveTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile("src/prefs.js", "prefs");
        WriteFile("src/Mail/Local Folders/Inbox", "inbox");
        fs::create_directories(FDir.Path() / "src/empty");
        // The link target is relative, so it still resolves inside the tree after the move.
        fs::create_symlink("Mail/Local Folders/Inbox", FDir.Path() / "src/link");
        ::chmod(FDir.File("src/prefs.js").c_str(), 0600);
        // Fifty hours back, so a copy that does not keep the write time shows a clearly different,
        // current time.
        fs::last_write_time(FDir.File("src/prefs.js"), FOldTime);
        // Taken before any move, this source snapshot is the expected content of the target.
        FTree = TreeOf(FDir.File("src"));
    }
    void WriteFile(const std::string& rel, const std::string& bytes) {
        fs::create_directories((FDir.Path() / rel).parent_path());
        WriteBytes(FDir.File(rel), bytes);
    }

    TempDir FDir;
    std::vector<std::string> FTree;
    const fs::file_time_type FOldTime = fs::file_time_type::clock::now() - std::chrono::hours(50);
};

// A target folder that exists but is empty must end up equal to the source, and the source must be
// gone. The trailing slash on the target must still name the same folder.
TEST_F(FolderMoveTest, EmptyTargetIsReplacedByARename) {
    fs::create_directories(FDir.File("dst"));
    EXPECT_EQ(MoveFolder(FDir.File("src"), FDir.File("dst/"), nullptr), 0);
    EXPECT_EQ(TreeOf(FDir.File("dst")), FTree);
    EXPECT_FALSE(fs::exists(FDir.File("src")));
}

// A target that has content keeps its own file, mine.txt. Its older prefs.js is overwritten with
// the source's bytes, mode and write time. The idle callback must have been called at least once
// during the copy.
TEST_F(FolderMoveTest, TargetWithContentReceivesACheckedCopy) {
    WriteFile("dst/mine.txt", "mine");
    WriteFile("dst/prefs.js", "older");
    int idle = 0;
    EXPECT_EQ(MoveFolder(FDir.File("src"), FDir.File("dst"), [&] { ++idle; }), 0);
    std::vector<std::string> expected = FTree;
    expected.push_back("mine.txt=mine");
    // TreeOf sorts, so the expected list must be sorted after mine.txt is appended.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TreeOf(FDir.File("dst")), expected);
    EXPECT_EQ(fs::status(FDir.File("dst/prefs.js")).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::last_write_time(FDir.File("dst/prefs.js")), FOldTime);
    EXPECT_FALSE(fs::exists(FDir.File("src")));
    EXPECT_GT(idle, 0);
}

// The target's snapshot includes the blocking folder, so the check after the failure requires
// every file that was already copied to be removed again.
TEST_F(FolderMoveTest, FailureInTheMiddleLosesNothing) {
    WriteFile("dst/mine.txt", "mine");
    // A folder in the target where the source has a file: the copy of that file fails
    // after the others were copied.
    fs::create_directories(FDir.Path() / "dst/prefs.js");
    const std::vector<std::string> target = TreeOf(FDir.File("dst"));
    EXPECT_NE(MoveFolder(FDir.File("src"), FDir.File("dst"), nullptr), 0);
    EXPECT_EQ(TreeOf(FDir.File("src")), FTree);
    EXPECT_EQ(TreeOf(FDir.File("dst")), target);
}

// RunUnprivileged is needed because mode 0 would not stop a privileged process from reading the
// file.
TEST_F(FolderMoveTest, UnreadableFileStopsTheMove) {
    test::RunUnprivileged([&] {
        WriteFile("dst/mine.txt", "mine");
        ::chmod(FDir.File("src/Mail/Local Folders/Inbox").c_str(), 0);
        // The mode is restored right after the call, so that TreeOf can read the source and the
        // temporary folder can be removed.
        int rc = MoveFolder(FDir.File("src"), FDir.File("dst"), nullptr);
        ::chmod(FDir.File("src/Mail/Local Folders/Inbox").c_str(), 0600);
        EXPECT_EQ(rc, EACCES);
        EXPECT_EQ(TreeOf(FDir.File("src")), FTree);
        // Nothing partly copied may stay in the target: only its own file remains.
        EXPECT_EQ(TreeOf(FDir.File("dst")), std::vector<std::string>{"mine.txt=mine"});
    });
}

// A target inside the source is refused with EINVAL before anything moves.
TEST_F(FolderMoveTest, IntoItsOwnSubfolderIsRefused) {
    fs::create_directories(FDir.File("src/inner"));
    // The snapshot is taken again because the inner folder now belongs to the source tree.
    FTree = TreeOf(FDir.File("src"));
    EXPECT_EQ(MoveFolder(FDir.File("src"), FDir.File("src/inner"), nullptr), EINVAL);
    EXPECT_EQ(TreeOf(FDir.File("src")), FTree);
}

class MoveProfileTest : public ProfileHomeTest {};

// The first scripted yes answers the "move?" question, and the folder dialog returns the target.
// The target does not exist beforehand, so the move has to create it.
TEST_F(MoveProfileTest, MovesAndPointsTheProfileAtTheNewFolder) {
    const std::string oldDir = FSettings.MailDir;
    const std::vector<std::string> tree = TreeOf(oldDir);
    const std::string target = FHome.Below("elsewhere/Thunderbird");
    FPrompts.YesNo = {true};
    FPrompts.Folders = {target};
    EXPECT_TRUE(MoveProfile(FAction, FPrompts));

    EXPECT_EQ(FPrompts.Log[0],
              "ask: Move mail data of the selected profile to a different location?");
    // The proposed folder was made for the dialog and goes again when not chosen.
    EXPECT_EQ(FPrompts.FolderStarts, std::vector<std::string>{FHome.Below("Mail")});
    EXPECT_FALSE(fs::exists(FHome.Below("Mail")));
    EXPECT_EQ(TreeOf(target), tree);
    // The old profile folder stays in place but empty: only its content moved.
    EXPECT_TRUE(fs::is_directory(oldDir));
    EXPECT_TRUE(fs::is_empty(oldDir));
    EXPECT_EQ(FSettings.MailDir, target);
    EXPECT_TRUE(FAction.Changed);
    EXPECT_EQ(FProfiles.ProfileList().GetFullPath(kKey), target);
    EXPECT_EQ(FPrompts.Infos,
              std::vector<std::string>{"Mail data successfully moved to:\r\n\"" + target + "\""});
    // Only Profile2's lines change: the path becomes absolute with IsRelative=0, Default=1 is
    // kept, and the line feeds stay line feeds.
    EXPECT_NE(ProfilesIniBytes().find("[Profile2]\nName=default-release\nIsRelative=0\nPath=" +
                                      target + "\nDefault=1\n"),
              std::string::npos);
}

// A target below Thunderbird's data folder is stored relative to it as Profiles/moved, without the
// trailing slash given in the dialog. The message shows the path with a <Thunderbird> prefix.
TEST_F(MoveProfileTest, RelativePathBelowThunderbirdsFolder) {
    const std::string target = FHome.Below(".thunderbird/Profiles/moved");
    FPrompts.YesNo = {true};
    FPrompts.Folders = {target + "/"};
    EXPECT_TRUE(MoveProfile(FAction, FPrompts));
    EXPECT_NE(ProfilesIniBytes().find("IsRelative=1\nPath=Profiles/moved\nDefault=1\n"),
              std::string::npos);
    EXPECT_EQ(FPrompts.Infos, std::vector<std::string>{"Mail data successfully moved to:\r\n"
                                                       "\"<Thunderbird>/Profiles/moved\""});
}

TEST_F(MoveProfileTest, RefusalsChangeNothing) {
    const std::string before = ProfilesIniBytes();
    const std::vector<std::string> tree = TreeOf(FSettings.MailDir);
    // A plain file named "file" makes "file/sub" impossible to create, which drives the "below a
    // file" case.
    WriteBytes(FHome.Below("file"), "x");
    const struct {
        const char* name;
        std::deque<bool> yesNo;
        std::optional<std::string> folder;
        std::string error;
    } cases[] = {
        {"declined", {false}, std::nullopt, ""},
        {"cancelled", {true}, std::nullopt, ""},
        {"same folder",
         {true},
         FSettings.MailDir,
         "The source directory is the same as the destination directory:\r\n" + FSettings.MailDir},
        {"below a file",
         {true},
         FHome.Below("file/sub"),
         "Could not create directory:\r\n\"" + FHome.Below("file/sub") + "\""},
        {"own subfolder",
         {true},
         FSettings.MailDir + "/Mail",
         "Error moving mail data from \"" + FSettings.MailDir + "\"\r\nto \"" + FSettings.MailDir +
             "/Mail\"\r\nInvalid argument"},
    };
    for (const auto& c : cases) {
        test::ScriptedMailvorPrompts prompts;
        prompts.YesNo = c.yesNo;
        // A folder answer is queued only after a yes; the declined case never reaches the folder
        // dialog.
        if (c.yesNo.front())
            prompts.Folders = {c.folder};
        EXPECT_FALSE(MoveProfile(FAction, prompts)) << c.name;
        // A case without an error must report none, so an absent error is compared as an empty
        // string.
        EXPECT_EQ(prompts.Errors.empty() ? "" : prompts.Errors[0], c.error) << c.name;
        // Each refusal must still remove the Mail folder proposed for the dialog.
        EXPECT_FALSE(fs::exists(FHome.Below("Mail"))) << c.name;
    }
    // These checks run after all the cases, so no single refusal may have left a change behind.
    EXPECT_EQ(ProfilesIniBytes(), before);
    EXPECT_EQ(TreeOf(FSettings.MailDir), tree);
    EXPECT_FALSE(FAction.Changed);
}

// A folder named prefs.js in the target blocks the copy, as in the FolderMove failure test. Here
// the profile, profiles.ini and the target must all stay as they were.
TEST_F(MoveProfileTest, FailedMoveKeepsEverything) {
    const std::string before = ProfilesIniBytes();
    const std::vector<std::string> tree = TreeOf(FSettings.MailDir);
    const std::string target = FHome.Below("target");
    WriteFile("target/mine.txt", "mine");
    fs::create_directories(target + "/prefs.js");
    FPrompts.YesNo = {true};
    FPrompts.Folders = {target};
    EXPECT_FALSE(MoveProfile(FAction, FPrompts));
    ASSERT_EQ(FPrompts.Errors.size(), 1u);
    // rfind with position 0 is a prefix test: only the start of the message is fixed, and the
    // system's error text follows it.
    EXPECT_EQ(FPrompts.Errors[0].rfind("Error moving mail data from \"" + FSettings.MailDir +
                                           "\"\r\nto \"" + target + "\"\r\n",
                                       0),
              0u);
    EXPECT_EQ(TreeOf(FSettings.MailDir), tree);
    // prefs.js appears without "=" because it is a folder here; the target keeps only what it held
    // before.
    EXPECT_EQ(TreeOf(target), (std::vector<std::string>{"mine.txt=mine", "prefs.js"}));
    EXPECT_EQ(ProfilesIniBytes(), before);
}

// The first word thunderbird-bin counts as Thunderbird. The scripted 0 presses "Continue" on the
// close prompt while it is still running, which ends in the error.
TEST_F(MoveProfileTest, RunningThunderbirdStopsTheMove) {
    SetRunning({"thunderbird-bin"});
    FPrompts.YesNo = {true};
    FPrompts.Choices = {{0, std::nullopt}};
    EXPECT_FALSE(MoveProfile(FAction, FPrompts));
    EXPECT_EQ(FPrompts.Offered[0].Caption,
              "Please close the running Thunderbird application\r\nand then click \"Continue\" "
              "to move mail data!");
    EXPECT_EQ(FPrompts.Errors,
              std::vector<std::string>{"Thunderbird is still running - cannot move mail data!"});
    // No folder dialog was opened: the running check comes before the folder is chosen.
    EXPECT_TRUE(FPrompts.FolderStarts.empty());
}

} // namespace
} // namespace tx
