// Installing the suite into a temporary root: the programs, their launchers (checked by
// desktop-file-validate), icons, and the MIME types of the suite's files (checked by
// xmllint) where the desktop looks for them.

#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Shell;

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string build = fs::path(TX_BIN_DIR).parent_path().string();
        std::string out;
        ASSERT_EQ(Shell("DESTDIR=" + Quote(root.Path().string()) + " cmake --install " +
                            Quote(build) + " --prefix /usr 2>&1 </dev/null",
                        &out),
                  0)
            << out;
    }
    std::string Below(const std::string& relative) const {
        return (root.Path() / relative).string();
    }
    test::TempDir root;
};

TEST_F(Install, EngineLauncherIconAndMimeTypes) {
    // The engine with the programs it starts: the task wrapper that timers and crontab
    // lines run, and its job editor where windows are built.
    EXPECT_TRUE(fs::exists(Below("usr/bin/tresorix")));
    EXPECT_TRUE(fs::exists(Below("usr/bin/tresorix-task")));
    const std::string mime = Below("usr/share/mime/packages/tresorix.xml");
    ASSERT_TRUE(fs::exists(mime));
    std::string out;
    EXPECT_EQ(Shell("xmllint --noout " + Quote(mime) + " 2>&1 </dev/null", &out), 0) << out;
    EXPECT_TRUE(fs::exists(Below("usr/share/icons/hicolor/scalable/apps/tresorix.svg")));
}

TEST_F(Install, EveryInstalledLauncherIsValidAndHasItsProgramAndIcon) {
    const fs::path apps = Below("usr/share/applications");
    ASSERT_TRUE(fs::exists(apps));
    int launchers = 0;
    for (const auto& entry : fs::directory_iterator(apps)) {
        ++launchers;
        std::string out;
        EXPECT_EQ(
            Shell("desktop-file-validate " + Quote(entry.path().string()) + " 2>&1 </dev/null",
                  &out),
            0)
            << entry.path() << ": " << out;
        EXPECT_TRUE(out.empty()) << out; // no hints or warnings either
    }
    EXPECT_GE(launchers, 1);
    for (const char* program : {"mailvor", "txrestore"}) {
        if (!fs::exists(Below(std::string("usr/bin/") + program)))
            continue;
        EXPECT_TRUE(fs::exists(apps / (std::string(program) + ".desktop"))) << program;
        EXPECT_TRUE(fs::exists(
            Below(std::string("usr/share/icons/hicolor/scalable/apps/") + program + ".svg")));
    }
}

// The restore program opens the suite's backup copies: its launcher names their types.
TEST_F(Install, RestoreLauncherOpensBackupCopies) {
    const std::string launcher = Below("usr/share/applications/txrestore.desktop");
    if (!fs::exists(Below("usr/bin/txrestore")))
        GTEST_SKIP() << "built without windows";
    std::string out;
    ASSERT_EQ(Shell("grep '^MimeType=' " + Quote(launcher), &out), 0);
    EXPECT_NE(out.find("application/x-tresorix-gze"), std::string::npos);
    EXPECT_NE(out.find("application/x-tresorix-enc"), std::string::npos);
}

} // namespace
} // namespace tx
