// Keys derived ahead: a writer that draws its salts and keys in batches must still give
// every stream a fresh salt and a key any reader derives again, and a reader's keys
// derived for coming salts must decrypt exactly those streams and nothing else.
#include "formats/AesLib.h"
#include "tests/formats/aes/AesTestStreams.h"

#include <gtest/gtest.h>

#include <set>

namespace tx {
namespace {

using Testing::Pattern;
using Testing::TBytesStream;

std::vector<uint8_t> EncryptWith(TEncryption& crypt, size_t n) {
    TBytesStream src(Pattern(n));
    TMemoryStream dst;
    EXPECT_EQ(crypt.EncryptStreamEx(src, dst, false), orOk);
    return dst.Data();
}

// The salt of an encrypted stream, for reading it in that mode.
TStreamKey SaltOf(const std::vector<uint8_t>& stream, int mode) {
    TStreamKey key;
    key.KeyMode = mode;
    std::copy_n(stream.begin(), SaltLength(mode), key.Salt.begin());
    return key;
}

std::vector<TStreamKey>
SaltsOf(std::initializer_list<std::pair<const std::vector<uint8_t>*, int>> streams) {
    std::vector<TStreamKey> keys;
    for (auto [stream, mode] : streams)
        keys.push_back(SaltOf(*stream, mode));
    return keys;
}

// The key of one stream, derived by crypt.
TStreamKey KeyFor(const TEncryption& crypt, const std::vector<uint8_t>& stream, int mode) {
    return std::move(crypt.DeriveKeys(SaltsOf({{&stream, mode}})).front());
}

// Decrypts with crypt as it is; true when the stream authenticates and gives Pattern(n).
bool DecryptsTo(TEncryption& crypt, const std::vector<uint8_t>& stream, size_t n) {
    TBytesStream src(stream);
    TMemoryStream dst;
    return crypt.DecryptStreamEx(src, &dst, static_cast<int64_t>(stream.size()), false) == orOk &&
           dst.Data() == Pattern(n);
}

// More streams than a batch holds, in every key mode and across changes of mode: each has
// a salt of its own and decrypts with a reader that derives every key by itself.
TEST(KeysAhead, WriterStreamsHaveFreshSaltsAndDecrypt) {
    TEncryption writer("ahead-password", 3, 64);
    writer.SetDeriveAhead(true);
    std::set<std::vector<uint8_t>> salts;
    for (int mode : {3, 1, 2, 3}) {
        writer.SetKeyMode(mode);
        TEncryption reader("ahead-password", mode, 64);
        for (size_t i = 0; i < 20; ++i) {
            const std::vector<uint8_t> stream = EncryptWith(writer, 100 + i);
            EXPECT_TRUE(salts.insert({stream.begin(), stream.begin() + SaltLength(mode)}).second)
                << "salt used twice, mode " << mode << ", stream " << i;
            EXPECT_TRUE(DecryptsTo(reader, stream, 100 + i)) << "mode " << mode << ", " << i;
        }
    }
}

// Keys of several modes derived in one call, each given to the reader before its stream;
// a key given for another salt is passed over, and one is used once only.
TEST(KeysAhead, ReaderUsesTheKeyOfItsSaltOnly) {
    TEncryption writer("read-password", 2, 64);
    const int modes[] = {2, 1, 3, 2};
    std::vector<std::vector<uint8_t>> streams;
    for (int mode : modes) {
        writer.SetKeyMode(mode);
        streams.push_back(EncryptWith(writer, 50 + streams.size()));
    }
    TEncryption reader("read-password", 2, 64);
    std::vector<TStreamKey> keys = reader.DeriveKeys(
        SaltsOf({{&streams[0], 2}, {&streams[1], 1}, {&streams[2], 3}, {&streams[3], 2}}));
    ASSERT_EQ(keys.size(), streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(keys[i].Material.size(), KeyMaterialLength(modes[i]));
        reader.SetKeyMode(modes[i]);
        reader.UseReadKey(std::move(keys[i]));
        EXPECT_TRUE(DecryptsTo(reader, streams[i], 50 + i)) << i;
    }
    reader.SetKeyMode(2);
    reader.UseReadKey(KeyFor(reader, streams[3], 2));
    EXPECT_TRUE(DecryptsTo(reader, streams[0], 50)); // another salt: derived anew
    EXPECT_TRUE(DecryptsTo(reader, streams[3], 53)); // the key went with the stream before

    TEncryption wrong("not-the-password", 2, 64);
    wrong.UseReadKey(KeyFor(wrong, streams[0], 2));
    EXPECT_FALSE(DecryptsTo(wrong, streams[0], 50));
}

// Keys derived for reading belong to salts that are in use already: a stream written by
// the same object must never take one of them.
TEST(KeysAhead, WritingNeverTakesAReadKey) {
    TEncryption writer("shared-password", 1, 64);
    const std::vector<uint8_t> existing = EncryptWith(writer, 40);
    TEncryption both("shared-password", 1, 64);
    both.SetDeriveAhead(true);
    both.UseReadKey(KeyFor(both, existing, 1));
    const std::vector<uint8_t> written = EncryptWith(both, 40);
    EXPECT_NE(SaltOf(written, 1).Salt, SaltOf(existing, 1).Salt);
    EXPECT_TRUE(DecryptsTo(both, existing, 40));
    EXPECT_TRUE(DecryptsTo(writer, written, 40));
}

} // namespace
} // namespace tx
