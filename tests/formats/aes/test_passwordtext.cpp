/*
 * Tests the stored form of password texts. Base85Encode and Base85Decode handle the outer text
 * form. EncryptPasswordText builds a length prefix, the text cut at 64 bytes and filler, encrypts
 * that under a key (or leaves it plain for an empty key) and Base85-encodes the result;
 * DecryptPasswordText reverses these steps. PasswordCipherBytes turns a typed UTF-8 password into
 * the bytes the cipher sees. A fixed stored string must keep decrypting, and the damaged and
 * malformed inputs tested here must give an empty text.
 */
#include "formats/PasswordText.h"

#include "formats/AesLib.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base85, EncodesAndDecodesGroups) {
    const std::pair<std::string, std::string> cases[] = {
        {"M", "9`"},
        {"Ma", "9jn"},
        {"Man", "9jqo"},
        {"Man ", "9jqo^"},
        {"Man s", "9jqo^Er"},
        {std::string(4, '\0'), "z"},
        {std::string("\0\0\0\0\1", 5), "z!<"},
        {std::string(3, '\0'), "!!!!"},
        {"\xFF\xFF\xFF\xFF", "s8W-!"},
        {"", ""},
    };
    // Each case is checked both ways, so encoding and decoding must be exact inverses.
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base85Encode(Bytes(bytes)), text);
        EXPECT_EQ(Base85Decode(text), Bytes(bytes)) << text;
    }
}

TEST(Base85, RejectsInvalidText) {
    // Among these: a lone trailing character, a 'z' inside a group, a group one above "s8W-!" (the
    // largest four-byte value), and a space, which is outside the alphabet.
    for (const char* bad : {"9jqo^9", "9jzo^", "~~~~~", "s8W-\"", "uu", "9j o^", "v"})
        EXPECT_FALSE(Base85Decode(bad).has_value()) << bad;
}

// Without a key the plaintext layout shows: length prefix, the text, the filler.
TEST(PasswordText, PlainLayout) {
    const std::string text63(63, 'a');
    // The one-byte prefix is 33 plus the length: 63 gives '`' (0x60), 64 gives 'a', and "abc"
    // below gives '$' (0x24). Since 1 + 63 bytes already fill 64, no filler follows.
    EXPECT_EQ(Base85Decode(EncryptPasswordText("", text63)), Bytes("`" + text63))
        << "63 characters need no filler";

    const std::string text70 = std::string(64, 'b') + "cdefgh";
    // Only the first 64 bytes of the text are kept.
    EXPECT_EQ(Base85Decode(EncryptPasswordText("", text70)), Bytes("a" + text70.substr(0, 64)));

    const auto shortText = Base85Decode(EncryptPasswordText("", "abc"));
    ASSERT_TRUE(shortText.has_value());
    ASSERT_EQ(shortText->size(), 64u);
    EXPECT_EQ(std::string(shortText->begin(), shortText->begin() + 4), "$abc");
    // Filler bytes stay within the 0x21 to 0x60 range that one-byte prefixes also use.
    for (size_t i = 4; i < shortText->size(); ++i)
        EXPECT_TRUE((*shortText)[i] >= 0x21 && (*shortText)[i] <= 0x60) << i;

    const std::string text250(250, 'L');
    const auto longText = Base85Decode(EncryptPasswordText("", text250, 300));
    ASSERT_TRUE(longText.has_value());
    // With a larger limit and more than 64 bytes, the prefix becomes two bytes, 0 and then the
    // length, here 250.
    EXPECT_EQ((*longText)[0], 0);
    EXPECT_EQ((*longText)[1], 250);
    EXPECT_EQ(DecryptPasswordText("", Base85Encode(*longText)), text250);
}

TEST(PasswordText, RoundTripsWithTheSuiteKey) {
    const std::string key = BuildTextKey();
    ASSERT_FALSE(key.empty());
    ASSERT_LE(key.size(), 11u);
    // A requested mode of 0 resolves to mode 1 for this key.
    EXPECT_EQ(TEncryption(key, 0, 64).KeyMode(), 1);

    const std::string text63(63, 'q');
    const std::string stored = EncryptPasswordText(key, text63);
    // The 64 bytes of layout plus 20 bytes that the encryption adds.
    EXPECT_EQ(Base85Decode(stored)->size(), 84u);
    EXPECT_EQ(DecryptPasswordText(key, stored), text63);

    const std::string text70(70, 'r');
    EXPECT_EQ(DecryptPasswordText(key, EncryptPasswordText(key, text70)), text70.substr(0, 64));
    const std::string umlauts = "P\xC3\xA4sswort \xE2\x82\xAC";
    EXPECT_EQ(DecryptPasswordText(key, EncryptPasswordText(key, umlauts)), umlauts);
    // With a key, an empty text is stored as an empty string rather than a filled block.
    EXPECT_EQ(EncryptPasswordText(key, ""), "");
}

// A typed password reaches the cipher as Windows-1252 bytes, and a password text keeps
// those bytes as they are: no second conversion on the way back.
TEST(PasswordText, TypedPasswordBecomesCipherBytesOnce) {
    bool fits = false;
    const std::string bytes = PasswordCipherBytes("P\xC3\xA4sswort \xE2\x82\xAC", &fits);
    EXPECT_TRUE(fits);
    EXPECT_EQ(bytes, "P\xE4sswort \x80");
    const std::string key = BuildTextKey();
    EXPECT_EQ(DecryptPasswordText(key, EncryptPasswordText(key, bytes)), bytes);
    // Only the fits flag matters here; the returned bytes are not checked.
    PasswordCipherBytes("\xCE\xA9", &fits); // Omega has no Windows-1252 byte
    EXPECT_FALSE(fits);
}

// The cut at 64 bytes does not split a character.
TEST(PasswordText, CutKeepsCharactersWhole) {
    const std::string text = std::string(63, 'a') + "\xC3\xA9" + "z";
    // The 63 'a' plus the two-byte é make 65 bytes, so the cut drops the whole é and the 'z'.
    EXPECT_EQ(DecryptPasswordText("", EncryptPasswordText("", text)), std::string(63, 'a'));
}

// A text written once must read back for ever: job files and mail settings keep it.
TEST(PasswordText, StoredTextStaysReadable) {
    const char* stored = "o^[Og??p`ol),_S'V+E8c@C)&N;Z42!WsT\"g#`<No>X,+c5:`fB)(W`>\";[kQoqG;0U4ql"
                         "&4@(3p,\"n2_X[]+8#mYIH>;2h4@dQo0<qBo";
    EXPECT_EQ(DecryptPasswordText(BuildTextKey(), stored), "secret");
}

TEST(PasswordText, BadInputGivesEmptyText) {
    const std::string key = BuildTextKey();
    std::string damaged = EncryptPasswordText(key, "secret");
    // Swapping between '!' and '"' keeps the text valid Base85 while changing the decoded bytes.
    damaged[50] = damaged[50] == '!' ? '"' : '!';
    const std::string cases[] = {
        "",
        "not base 85 ~",
        damaged,
        EncryptPasswordText("other key", "secret"),
        Base85Encode({0x7F, 'a'}),                    // prefix promises 94 characters
        Base85Encode({0x01}),                         // two-byte prefix without its second byte
        Base85Encode(std::vector<uint8_t>(30, 0x41)), // too short for an encrypted stream
    };
    for (const std::string& encoded : cases)
        EXPECT_EQ(DecryptPasswordText(key, encoded), "") << encoded;
    // The same malformed prefixes are refused on the plain path without a key.
    EXPECT_EQ(DecryptPasswordText("", Base85Encode({0x7F, 'a'})), "");
    EXPECT_EQ(DecryptPasswordText("", Base85Encode({0x01})), "");
}

} // namespace
} // namespace tx
