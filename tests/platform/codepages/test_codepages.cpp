/*
 * Checks the code page conversions of CodePages.h: every single byte of CP437 and Windows-1252 is
 * compared with glibc iconv, then round trips through UTF-8, the "?" mark for unmappable
 * characters, UTF-8 validation, and UTF-16 conversion with surrogate pairs.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace tx {
namespace {

// Converts one byte with glibc's iconv, the reference for both tables.
std::string IconvByte(const char* codePage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", codePage);
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // iconv returns -1 when it cannot convert the byte, and the helper then returns an empty
    // string.
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return rc == static_cast<size_t>(-1) ? std::string() : std::string(out, outPtr);
}

TEST(CodePages, EveryByteMatchesIconv) {
    for (int b = 0; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Cp437ToUtf8(byte), IconvByte("CP437", b)) << "cp437 byte " << b;
        std::string ref = IconvByte("CP1252", b);
        // For Windows-1252, bytes iconv rejects are skipped; CP437 is compared for all 256 bytes.
        if (!ref.empty()) {
            EXPECT_EQ(Win1252ToUtf8(byte), ref) << "cp1252 byte " << b;
        }
    }
}

TEST(CodePages, RoundTripsAndMarksUnmappable) {
    bool ok = false;
    EXPECT_EQ(Utf8ToWin1252("M\xC3\xBCller \xE2\x82\xAC", &ok), "M\xFCller \x80");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Utf8ToCp437("\xC3\xA4\xC3\x9F", &ok), "\x84\xE1");
    EXPECT_TRUE(ok);
    // A character with no Windows-1252 byte becomes "?" and sets ok to false.
    EXPECT_EQ(Utf8ToWin1252("\xE4\xB8\xAD", &ok), "?");
    EXPECT_FALSE(ok);
}

TEST(CodePages, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA4 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xFC"));     // a Windows-1252 u-umlaut
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF")); // overlong slash
    EXPECT_FALSE(IsValidUtf8("\xE2\x82")); // truncated sequence
}

TEST(CodePages, Utf16RoundTripWithSurrogates) {
    std::string text = "a\xC3\xA4\xF0\x9F\x98\x80";
    std::u16string wide = Utf8ToUtf16(text);
    // Four UTF-16 units: one each for the first two characters and a surrogate pair for the
    // four-byte sequence.
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    // A lone surrogate unit converts to U+FFFD, the Unicode replacement character, encoded in
    // UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
} // namespace tx
