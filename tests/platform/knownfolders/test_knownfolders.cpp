/*
 * Checks where KnownFolder points when HOME is a fresh temp folder: defaults below it, XDG
 * variables and a user-dirs.dirs file taking over, and relative settings ignored. Also checks the
 * executable and program folder derived from TX_BIN_DIR, and that a registry read returns its
 * default.
 */
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "tests/common/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace tx {
namespace {

using test::TempDir;
using test::WriteBytes;

class KnownFolders : public testing::Test {
protected:
    // Each test gets a new empty HOME with the XDG variables cleared, so only the defaults apply
    // unless a test sets them.
    void SetUp() override {
        ::setenv("HOME", FHome.Path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }
    std::string Home() const { return FHome.Path().string(); }
    TempDir FHome;
};

TEST_F(KnownFolders, DefaultsBelowTheHomeFolder) {
    EXPECT_EQ(KnownFolder(kfProfile), Home());
    EXPECT_EQ(KnownFolder(kfRoamingAppData), Home() + "/.config");
    EXPECT_EQ(KnownFolder(kfLocalAppData), Home() + "/.local/share");
    EXPECT_EQ(KnownFolder(kfDocuments), Home());
    EXPECT_EQ(KnownFolder(kfDesktop), Home() + "/Desktop");
    // Folders with no home-based default resolve to an empty string.
    EXPECT_EQ(KnownFolder(kfFavorites), "");
    EXPECT_EQ(KnownFolder(kfPublic), "");
}

TEST_F(KnownFolders, FollowsTheXdgVariablesAndUserDirs) {
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", (config.Path().string() + "/").c_str(), 1);
    ::setenv("XDG_DATA_HOME", "/data/share", 1);
    // user-dirs.dirs is read from XDG_CONFIG_HOME: $HOME is expanded, a trailing slash is dropped,
    // and a relative entry is ignored.
    WriteBytes(config.File("user-dirs.dirs"), "# written by xdg-user-dirs-update\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                              "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
                                              "XDG_PUBLICSHARE_DIR=\"relative/ignored\"\n");
    // The trailing slash set in XDG_CONFIG_HOME does not appear in the result.
    EXPECT_EQ(KnownFolder(kfRoamingAppData), config.Path().string());
    EXPECT_EQ(KnownFolder(kfLocalAppData), "/data/share");
    EXPECT_EQ(KnownFolder(kfDesktop), Home() + "/Schreibtisch");
    EXPECT_EQ(KnownFolder(kfDocuments), "/srv/docs");
    EXPECT_EQ(KnownFolder(kfPublic), "");
}

TEST_F(KnownFolders, RelativeXdgVariablesAreIgnored) {
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(KnownFolder(kfRoamingAppData), Home() + "/.config");
}

TEST(ProgramFolders, ExecutableFolderAndPrefix) {
    std::string exe = ExecutableFolder();
    // The executable folder is the parent of TX_BIN_DIR plus "/tests/", with a trailing slash; the
    // program folder is the same path without it.
    EXPECT_EQ(exe,
              std::string(TX_BIN_DIR).substr(0, std::string(TX_BIN_DIR).rfind('/')) + "/tests/");
    EXPECT_EQ(KnownFolder(kfProgramFiles), exe.substr(0, exe.size() - 1));
}

TEST(Registry, EveryValueReadsAsItsDefault) {
    // The value comes back as the default passed in, "Tresorix6/".
    EXPECT_EQ(RegistryReadString(rhCurrentUser, "Software/Tresorix6", "IniPath", "Tresorix6/"),
              "Tresorix6/");
}

} // namespace
} // namespace tx
