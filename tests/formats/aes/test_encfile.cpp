/*
 * Tests the encrypted-file container that EncryptEncFile writes and that ReadEncFileHeader plus
 * DecryptEncFile read back. The header is read before decrypting because its key mode and the
 * stream position it leaves behind drive the decryption. The tests cover the 10-byte header for
 * each mode, older layouts with a 4-byte header or no header, and short or malformed input that
 * must fail.
 */
#include "formats/AesLib.h"

#include "AesTestStreams.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using Testing::Encrypt;
using Testing::Pattern;
using Testing::TBytesStream;

// Takes head by value, so the caller's vector stays untouched; the result is head followed by
// tail.
std::vector<uint8_t> Join(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The header read moves src past the header, so DecryptEncFile starts at the cipher stream. On a
// header failure plain is left as it was; otherwise it gets whatever reached dst, even when
// decryption fails.
TOpResult DecryptFile(TEncryption& crypt, std::vector<uint8_t> file, TEncFileHeader& header,
                      std::vector<uint8_t>& plain) {
    TBytesStream src(file);
    TMemoryStream dst;
    if (!ReadEncFileHeader(src, header))
        return orError;
    const TOpResult r = DecryptEncFile(crypt, header, src, &dst, false);
    plain = dst.Data();
    return r;
}

TEST(EncryptedCopy, WrittenHeaderReadsBack) {
    const uint8_t flags[] = {0x4B, 0x53, 0x5B};
    for (int mode = 1; mode <= 3; ++mode) {
        TEncryption writer("pw", mode, 64);
        TBytesStream src(Pattern(99));
        TMemoryStream file;
        ASSERT_EQ(EncryptEncFile(writer, 0x01020304, 0x8021, src, file, false), orOk);
        const std::vector<uint8_t>& b = file.Data();
        // For 99 input bytes the file holds the 10-byte header, the mode's salt, 2 more bytes, 99
        // bytes of ciphertext and 10 trailing bytes.
        ASSERT_EQ(b.size(), 10 + SaltLength(mode) + 2 + 99 + 10);
        // Bytes 4 to 7 hold the time and bytes 8 to 9 the attributes, low byte first: 0x01020304
        // gives 4,3,2,1 and 0x8021 gives 0x21,0x80.
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 10),
                  (std::vector<uint8_t>{'Q', 'Z', 'E', flags[mode - 1], 4, 3, 2, 1, 0x21, 0x80}));

        // Built with mode 1 whatever the writer used, so decryption must take the mode from the
        // header.
        TEncryption reader("pw", 1, 64);
        TEncFileHeader header;
        std::vector<uint8_t> plain;
        EXPECT_EQ(DecryptFile(reader, b, header, plain), orOk) << "mode from the header";
        EXPECT_TRUE(header.Present);
        EXPECT_TRUE(header.Extended);
        EXPECT_EQ(header.KeyMode, mode);
        EXPECT_EQ(header.Time, 0x01020304u);
        EXPECT_EQ(header.Attributes, 0x8021);
        EXPECT_EQ(plain, Pattern(99));
    }
}

// Older copies: no header (the caller's mode), the 4-byte header, and a header with mode 0.
TEST(EncryptedCopy, OlderLayoutsDecrypt) {
    const std::vector<uint8_t> stream = Encrypt("pw", 2, Pattern(77));
    struct Case {
        const char* name;
        std::vector<uint8_t> prefix;
        bool present;
        int keyMode;
    };
    const Case cases[] = {
        {"bare stream", {}, false, 0},
        {"4-byte header", {'Q', 'Z', 'E', 0x52}, true, 2},
        {"mode 0 in header", {'Q', 'Z', 'E', 0x43, 9, 0, 0, 0, 1, 0}, true, 0},
    };
    for (const Case& c : cases) {
        TEncryption crypt("pw", 2, 64);
        TEncFileHeader header;
        std::vector<uint8_t> plain;
        EXPECT_EQ(DecryptFile(crypt, Join(c.prefix, stream), header, plain), orOk) << c.name;
        EXPECT_EQ(plain, Pattern(77)) << c.name;
        EXPECT_EQ(header.Present, c.present) << c.name;
        EXPECT_EQ(header.KeyMode, c.keyMode) << c.name;
        // The caller's object still reports its own mode after reading each of these headers.
        EXPECT_EQ(crypt.KeyMode(), 2) << c.name;
    }
    TEncFileHeader header;
    TBytesStream odd(Join({'Q', 'Z', 'E', 0xFF}, stream));
    ASSERT_TRUE(ReadEncFileHeader(odd, header));
    EXPECT_FALSE(header.Present) << "0xFF does not carry the fixed flag pattern";
    // A fourth byte that is not a known flag leaves the stream rewound to 0, so the bytes are read
    // as a bare stream.
    EXPECT_EQ(odd.Position(), 0);
}

TEST(EncryptedCopy, ShortOrBrokenFilesFail) {
    // The last entry carries the flag that mode 1 writes with a 10-byte header, but it stops one
    // byte short.
    const std::vector<std::vector<uint8_t>> unreadable = {
        {}, {'Q'}, {'Q', 'Z', 'E'}, {'Q', 'Z', 'E', 0x4B, 1, 2, 3, 4, 5}};
    for (const auto& bytes : unreadable) {
        TBytesStream s(bytes);
        TEncFileHeader header;
        EXPECT_FALSE(ReadEncFileHeader(s, header)) << bytes.size() << " bytes";
    }
    // A header followed by less than one encrypted stream.
    for (size_t tail : {0, 5, 21}) {
        TEncryption crypt("pw", 1, 64);
        TEncFileHeader header;
        std::vector<uint8_t> plain;
        const std::vector<uint8_t> file =
            Join({'Q', 'Z', 'E', 0x5B, 0, 0, 0, 0, 0, 0}, Pattern(tail));
        EXPECT_EQ(DecryptFile(crypt, file, header, plain), orError) << tail;
    }
    TMemoryStream sink;
    for (int impossible : {0, 4, -1})
        EXPECT_FALSE(WriteEncFileHeader(sink, impossible, 0, 0));
    EXPECT_EQ(sink.Size(), 0);
}

} // namespace
} // namespace tx
