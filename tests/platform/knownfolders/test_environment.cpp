/*
 * Checks %NAME% expansion: names match regardless of case, undefined names and "%%" expand to
 * nothing, and an unpaired % stays literal. A further test compares the user and computer names
 * with the system's.
 */
#include "platform/UserInfo.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tx {
namespace {

TEST(Environment, ExpandsReferencesLikeTheIniOption) {
    ::setenv("TXHOME", "/home/ann", 1);
    ::setenv("TxMixed", "mixed", 1);
    ::unsetenv("TX_UNDEFINED");
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"%TXHOME%/cfg/", "/home/ann/cfg/"},
        {"%txhome%", "/home/ann"},
        {"%TXMIXED%-%TxMixed%", "mixed-mixed"},
        {"a%TX_UNDEFINED%b", "ab"},
        {"%%x", "x"},
        {"%TXHOME%/50%off", "/home/ann/50%off"},
        {"100%", "100%"},
        {"%TXHOME%%TXHOME%", "/home/ann/home/ann"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironmentRefs(c.text), c.expanded) << c.text;
}

TEST(Environment, UserAndComputer) {
    EXPECT_FALSE(UserName().empty());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(ComputerName(), host);
}

} // namespace
} // namespace tx
