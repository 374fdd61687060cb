/*
 * Tests ParseMailvorOptions: its defaults with no arguments, abbreviated keywords and the words
 * accepted as values.
 */
#include "mailvor/MailvorOptions.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

TEST(MailvorOptions, DefaultsWithoutArguments) {
    TMailvorOptions o = ParseMailvorOptions({});
    EXPECT_FALSE(o.Force);
    EXPECT_EQ(o.LogMode, -1);
    EXPECT_EQ(o.WaitDelay, 5);
    EXPECT_EQ(o.StatusPrompt, 1);
    EXPECT_EQ(o.LogOffMode, dmNone);
    EXPECT_EQ(o.SuspendMode, smNone);
    EXPECT_FALSE(o.Settings.Ini.has_value());
    EXPECT_EQ(o.MailProfile, "");
}

// Both - and / start a keyword. The first bare word names the profile and a later one is ignored.
// A value keeps every colon after the first.
TEST(MailvorOptions, AbbreviatedKeywordsInTheirOrder) {
    TMailvorOptions o =
        ParseMailvorOptions({"-f", "Work: 2024", "/i:my.ini", "/t:/jobs", "/b::Stick:/Mail", "/l:x",
                             "/logd:/var/log", "/d", "/e:Junk*,Spam", "/en:restart", "/s:HIBERNATE",
                             "/w:20", "/p:quiet", "second", "/lang:de", "/portable"});
    EXPECT_TRUE(o.Force);
    EXPECT_EQ(o.MailProfile, "Work: 2024");
    EXPECT_EQ(o.Settings.Ini, "my.ini");
    EXPECT_EQ(o.Settings.TaskDir, "/jobs");
    EXPECT_EQ(o.BuDir, ":Stick:/Mail");
    EXPECT_EQ(o.LogMode, 0); // "l" is logmode, tested before logdir; "x" is no number
    // A trailing slash is added to the log folder.
    EXPECT_EQ(o.LogDir, "/var/log/");
    EXPECT_TRUE(o.Dark);
    EXPECT_EQ(o.ExcludedDirs, "Junk*,Spam"); // "e" is exclude, tested before end
    EXPECT_EQ(o.LogOffMode, dmRestart);
    // Value words are matched regardless of letter case.
    EXPECT_EQ(o.SuspendMode, smHibernate);
    EXPECT_EQ(o.WaitDelay, 20);
    EXPECT_EQ(o.StatusPrompt, 2);
}

// Each argument is parsed alone, so every other field stays at its default. Lockdown is a shutdown
// that also asks for a lock, while reboot is not a known word and leaves no end action.
TEST(MailvorOptions, ValueWords) {
    const struct {
        const char* argument;
        TDownMode end;
        bool lock;
        int prompt;
        int wait;
        int logMode;
    } cases[] = {
        {"/end:shutdown", dmShutdown, false, 1, 5, -1},
        {"/end:lockdown", dmShutdown, true, 1, 5, -1},
        {"/end:LogOff", dmLogOff, false, 1, 5, -1},
        {"/end:poweroff", dmPowerOff, false, 1, 5, -1},
        {"/end:reboot", dmNone, false, 1, 5, -1},
        {"/prompt:wait", dmNone, false, 0, 5, -1},
        {"/prompt:error", dmNone, false, 3, 5, -1},
        {"/prompt:silent", dmNone, false, 4, 5, -1},
        {"/prompt:delay", dmNone, false, 1, 5, -1},
        {"/wait:abc", dmNone, false, 1, 5, -1},
        {"/logmode:2", dmNone, false, 1, 5, 2},
    };
    for (const auto& c : cases) {
        TMailvorOptions o = ParseMailvorOptions({c.argument});
        EXPECT_EQ(o.LogOffMode, c.end) << c.argument;
        EXPECT_EQ(o.LockRequested, c.lock) << c.argument;
        EXPECT_EQ(o.StatusPrompt, c.prompt) << c.argument;
        // A wait value that is not a number keeps the default of 5.
        EXPECT_EQ(o.WaitDelay, c.wait) << c.argument;
        EXPECT_EQ(o.LogMode, c.logMode) << c.argument;
    }
    EXPECT_EQ(ParseMailvorOptions({"/suspend:standby"}).SuspendMode, smStandby);
}

} // namespace
} // namespace tx
