// Desktop shortcuts: the dialog's option text read and written, the proposed names, and
// the launchers written to the desktop and the menu, checked by desktop-file-validate.

#include "scheduling/planer/DesktopShortcut.h"
#include "scheduling/planer/ShortcutOptions.h"
#include "tests/common/TempHome.h"
#include "tests/formats/PeerTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx::test {
namespace {

// Each row is one round trip: Given goes into ParseShortcutOptions, and Returned is what
// ComposeShortcutOptions must give back. Name only labels a failing row.
struct OptionRow {
    const char* Name;
    const char* Given;
    const char* Returned; // after OK with the controls as read
};

// The composed text always starts with a space and a /prompt option, which is /prompt:delay when
// none was given, and it carries /hide even when Given lacks it. /prompt:silent does not come
// back, /suspend:h comes back as /suspend:hibernate, and an unknown /end value is dropped.
TEST(ShortcutOptionsTest, OptionsComeBackAfterOk) {
    const std::vector<OptionRow> rows = {
        {"kept option after hide", "/hide /logmode:1", " /prompt:delay /hide /logmode:1"},
        {"silent is consumed", "/prompt:silent", " /prompt:delay /hide"},
        {"prompt words", "/prompt:wait", " /prompt:wait /hide"},
        {"follow-up actions", "/end:lockdown /erractions:3",
         " /prompt:delay /hide /end:lockdown /erractions:3"},
        {"suspend", "/suspend:h", " /prompt:delay /hide /suspend:hibernate"},
        {"unknown end value has no effect", "/end:dance", " /prompt:delay /hide"},
    };
    for (const OptionRow& row : rows)
        EXPECT_EQ(ComposeShortcutOptions(ParseShortcutOptions(row.Given)), row.Returned)
            << row.Name;
}

// The empty string gives the defaults the dialog starts from. With Parallel and a silent prompt,
// /noaction is gone although ActionChangeable is still false.
TEST(ShortcutOptionsTest, ChoicesOfTheDialog) {
    TShortcutOptions o = ParseShortcutOptions("");
    o.Hide = false;
    o.ActionChangeable = false;
    o.End = seSleep;
    EXPECT_EQ(ComposeShortcutOptions(o), " /prompt:delay /noaction /suspend:standby");
    o.Parallel = true;
    o.Prompt = spSilent;
    EXPECT_EQ(ComposeShortcutOptions(o), " /prompt:silent /parallel /suspend:standby");
}

// Only the text after the last dot is cut, so "a.b.c" keeps "a.b" and a name without a dot stays
// whole.
TEST(ShortcutOptionsTest, ProposedNames) {
    EXPECT_EQ(ScheduleShortcutName("Daily.backup"), "TxSched-Daily");
    EXPECT_EQ(ScheduleShortcutName("Weekly"), "TxSched-Weekly");
    EXPECT_EQ(ScheduleShortcutName("a.b.c"), "TxSched-a.b");
}

// This is Desktop Entry Exec quoting: a plain word stays bare and a space brings double quotes. A
// percent sign is doubled even without quotes, and quotes and dollar signs get a backslash. The
// empty argument becomes "" so it still counts as an argument.
TEST(DesktopShortcutTest, ExecArgumentsAreQuotedForTheLauncher) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"plain", "plain"}, {"My schedule", "\"My schedule\""},
        {"100%", "100%%"},  {"say \"hi\" $HOME", "\"say \\\"hi\\\" \\$HOME\""},
        {"", "\"\""},
    };
    for (const auto& [argument, expected] : rows)
        EXPECT_EQ(DesktopExecArgument(argument), expected) << argument;
}

TEST(DesktopShortcutTest, LaunchersOnDesktopAndInMenuPassTheValidator) {
    TempHome home;
    std::vector<std::vector<std::string>> commands;
    const TShortcut shortcut{.Name = "TxSched-Daily",
                             .Target = "/opt/tx/bin/txplaner",
                             .Arguments = {"My \"daily\" schedule", "/hide", "/interactive"},
                             .Description = "Daily",
                             .WorkingDir = home.Below("Documents/Tresorix"),
                             .Icon = "txplaner"};
    // The runner stands in for the programs the shortcut code starts: it keeps each argv and
    // reports 0.
    ASSERT_EQ(CreateDesktopShortcut(shortcut,
                                    [&](const std::vector<std::string>& argv) {
                                        commands.push_back(argv);
                                        return 0;
                                    }),
              0);
    const std::string desktop = home.Below("Desktop/TxSched-Daily.desktop");
    const std::string menu = home.Below(".local/share/applications/TxSched-Daily.desktop");
    for (const std::string& file : {desktop, menu}) {
        std::string out;
        EXPECT_EQ(Shell("desktop-file-validate " + Quote(file) + " 2>&1", &out), 0) << out;
        EXPECT_EQ(out, "");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
    // DesktopExecArgument puts a backslash before each inner quote, and the file's string escaping
    // doubles that backslash, so two backslashes stand before each quote.
    EXPECT_NE(ReadBytes(desktop).find(
                  "Exec=/opt/tx/bin/txplaner \"My \\\\\"daily\\\\\" schedule\" /hide /interactive"),
              std::string::npos)
        << ReadBytes(desktop);
    // Only the desktop copy is marked trusted through gio; the menu copy gets no command.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0],
              (std::vector<std::string>{"gio", "set", desktop, "metadata::trusted", "true"}));
}

// A link planted where the launcher goes is replaced, not followed.
TEST(DesktopShortcutTest, LinkAtTheLauncherIsNotFollowed) {
    TempHome home;
    std::filesystem::create_directories(home.Below("Desktop"));
    WriteBytes(home.Below("victim"), "keep");
    ::symlink(home.Below("victim").c_str(), home.Below("Desktop/X.desktop").c_str());
    // The runner fails as a missing program would (127), yet creation still reports 0, so a failed
    // trust mark does not fail the shortcut.
    ASSERT_EQ(CreateDesktopShortcut({.Name = "X", .Target = "/bin/true"},
                                    [](const std::vector<std::string>&) { return 127; }),
              0);
    EXPECT_EQ(ReadBytes(home.Below("victim")), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(home.Below("Desktop/X.desktop")));
}

} // namespace
} // namespace tx::test
