#include "mailvor/MailvorOptions.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

struct OptionCase {
    std::vector<std::string> Arguments;
    std::string Profile;
    std::optional<std::string> Ini;
    std::optional<std::string> TaskDir;
    bool Dark = false;
};

TEST(MailvorOptions, Table) {
    const OptionCase cases[] = {
        {{"Work", "Home"}, "Work", {}, {}, false},
        {{"/ini:my.ini", "-DA", "Home"}, "Home", "my.ini", {}, true},
        {{"/i:/etc/mv/", "/t:/jobs:x"}, "", "/etc/mv/", "/jobs:x", false},
        // An absolute path is a plain argument, not an option.
        {{"/home/u/profile"}, "/home/u/profile", {}, {}, false},
        // Longer than the keyword, or a value option without value: not recognised.
        {{"/inix:a", "/ini", "/darker"}, "", {}, {}, false},
        {{"/taskdir:", "x"}, "x", {}, "", false},
    };
    for (const OptionCase& c : cases) {
        TMailvorOptions options = ParseMailvorOptions(c.Arguments);
        SCOPED_TRACE(c.Arguments.front());
        EXPECT_EQ(options.MailProfile, c.Profile);
        EXPECT_EQ(options.Settings.Ini, c.Ini);
        EXPECT_EQ(options.Settings.TaskDir, c.TaskDir);
        EXPECT_EQ(options.Dark, c.Dark);
    }
}

} // namespace
} // namespace tx
