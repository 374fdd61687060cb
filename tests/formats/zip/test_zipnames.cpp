/*
 * Checks how zip entry names are decoded from stored bytes, encoded back, and how split-archive
 * segment files are named. DecodeZipName uses UTF-8 when flag bit 0x0800 is set and the bytes are
 * valid UTF-8. Otherwise it uses code page 437, but only for an OEM host. Central-directory names
 * also lose drive letters, server prefixes and leading slashes. Backslashes become slashes unless
 * the host is not OEM. EncodeZipName stores a name in code page 437 where it can and as flagged
 * UTF-8 otherwise.
 */
#include "formats/zip/ZipNames.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

// oemHost defaults to true, so only the cases for archives made on Unix set it. Those keep their
// bytes exactly as stored.
struct DecodeCase {
    std::string bytes;
    uint16_t flags;
    bool central;
    std::string expected;
    bool oemHost = true;
};

TEST(ZipNames, Decode) {
    const std::vector<DecodeCase> cases = {
        {"M\x81ller.txt", 0, true, "M\xC3\xBCller.txt"}, // cp437 u-umlaut
        {"a\xC4z", 0, true, "a\xE2\x94\x80z"},           // box drawing stays distinct
        {"\x14\x15", 0, true, "\xC2\xB6\xC2\xA7"},       // pilcrow, section sign
        {"dir\\sub\\f", 0, true, "dir/sub/f"},
        {"M\xC3\xBCller", 0x0800, true, "M\xC3\xBCller"}, // UTF-8 flag
        {"M\xFCller", 0x0800, true, "M\xE2\x81\xBFller"}, // bad UTF-8: code page 437
        {"C:\\data\\a.txt", 0, true, "data/a.txt"},
        {"//server/share/x/y", 0, true, "x/y"},
        {"/etc/passwd", 0, true, "etc/passwd"},
        {"C:\\data\\a.txt", 0, false, "C:/data/a.txt"},     // local headers keep it
        {"M\xC3\xBCller", 0, true, "M\xC3\xBCller", false}, // Unix zip: UTF-8 unflagged
        {"M\x81ller", 0, true, "M\x81ller", false},         // Unix name bytes stay
        {"x\\y.txt", 0, true, "x\\y.txt", false},           // and so does a backslash
    };
    // The stored bytes are streamed after a failure so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeZipName(c.bytes, c.flags, c.central, c.oemHost), c.expected) << c.bytes;
}

TEST(ZipNames, EncodeChoosesCodePageOrUtf8) {
    struct Case {
        std::string utf8;
        bool utf8Flag;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"M\xC3\xBCller.txt", false, "M\x81ller.txt"},
        {"price \xE2\x82\xAC", true, "price \xE2\x82\xAC"}, // euro sign
        {"\xCE\xB1lpha", true, "\xCE\xB1lpha"},             // Greek letter
        {"\xC2\xA7 1", true, "\xC2\xA7 1"},                 // section sign
        {"plain/dir/", false, "plain/dir/"},
    };
    for (const auto& c : cases) {
        // The flag starts opposite to the expected value, so the test proves EncodeZipName writes
        // it both ways and does not just leave it alone.
        bool flag = !c.utf8Flag;
        EXPECT_EQ(EncodeZipName(c.utf8, flag), c.stored) << c.utf8;
        EXPECT_EQ(flag, c.utf8Flag) << c.utf8;
        // Decoding the stored form with the returned flag must give back the original UTF-8,
        // closing the round trip.
        EXPECT_EQ(DecodeZipName(c.stored, flag ? 0x0800 : 0, true), c.utf8);
    }
}

TEST(ZipNames, SegmentNames) {
    // Index 0 is the first segment, .z01. The number has at least two digits and grows past that,
    // so index 99 gives .z100. An existing extension is replaced.
    EXPECT_EQ(SegmentFileName("/x/b.zip", 0), "/x/b.z01");
    EXPECT_EQ(SegmentFileName("/x/b.zip", 1), "/x/b.z02");
    EXPECT_EQ(SegmentFileName("/x/b.zip", 99), "/x/b.z100");
    // The dot in the folder name is not taken as an extension, so the suffix is appended to "b".
    EXPECT_EQ(SegmentFileName("/x.d/b", 0), "/x.d/b.z01");
}

} // namespace
} // namespace tx
