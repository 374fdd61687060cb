/*
 * Tests the AES encryption library: key derivation checked against fixed vectors, then TEncryption
 * streams. As the sizes asserted below show, an encrypted stream is the salt, a 2-byte password
 * check, the ciphertext the same length as the plaintext, and a 10-byte authentication code. The
 * salt length depends on the key mode (1 to 3), and mode 0 picks a mode from the password length.
 * Beyond round trips, the tests drive every failure path: a wrong password, damaged or cut data,
 * misstated lengths, failing streams, cancelling and pausing.
 */
#include "formats/AesLib.h"

#include "AesTestStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace tx {
namespace {

using Testing::Encrypt;
using Testing::Pattern;
using Testing::TBytesStream;
using Testing::TFailingStream;

// Lower-case hex, two digits per byte, so that derived keys can be compared with literal strings.
std::string Hex(const std::vector<uint8_t>& v) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : v) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

struct DecryptOutcome {
    TOpResult result;
    std::vector<uint8_t> output;
};

// A fresh object decrypts the whole buffer as its stated length; the output is returned even on
// error, so tests can check what was written before the failure.
DecryptOutcome Decrypt(const std::string& pwd, int mode, const std::vector<uint8_t>& data,
                       size_t bufSize = 64) {
    TEncryption crypt(pwd, mode, bufSize);
    TBytesStream src(data);
    TMemoryStream dst;
    // The data's own size is passed as the encrypted length, so truncated inputs in later tests
    // are reported by their real size.
    const TOpResult r = crypt.DecryptStreamEx(src, &dst, static_cast<int64_t>(data.size()), false);
    return {r, dst.Data()};
}

TEST(Pbkdf2HmacSha1, PublishedVectors) {
    struct Case {
        std::string password, salt;
        unsigned iterations;
        size_t length;
        const char* hex;
    };
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length)), c.hex)
            << c.password << " / " << c.iterations;
}

// Sizes around the work buffer (64) and the key-stream batch (16 KiB), with buffers that
// are and are not multiples of the AES block.
TEST(EncryptionStream, RoundTripsInEveryKeyMode) {
    // The sizes straddle the 64-byte work buffer and the 16 KiB key-stream batch; buffer sizes of
    // 1000 bytes and 1 MiB are not multiples of 16.
    const size_t sizes[] = {0, 1, 15, 16, 17, 63, 64, 65, 16384, 40000};
    const size_t buffers[] = {64, 1000, 1 << 20};
    for (int mode = 1; mode <= 3; ++mode) {
        for (size_t size : sizes) {
            for (size_t buf : buffers) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " size " + std::to_string(size) +
                             " buffer " + std::to_string(buf));
                const std::vector<uint8_t> plain = Pattern(size);
                const std::vector<uint8_t> enc = Encrypt("secret", mode, plain, buf);
                // The size is salt + 2 check bytes + data + 10 code bytes. For example, mode 1
                // with 0 bytes gives 8 + 2 + 0 + 10 = 20.
                ASSERT_EQ(enc.size(), SaltLength(mode) + 2 + size + 10);
                // A read buffer of 777 bytes, unlike any write buffer, shows that the format does
                // not depend on the buffer size.
                const DecryptOutcome out = Decrypt("secret", mode, enc, 777);
                EXPECT_EQ(out.result, orOk);
                EXPECT_EQ(out.output, plain);
            }
        }
    }
}

TEST(EncryptionStream, EmptyPlaintextIsHeaderAndCodeOnly) {
    // 20, 24 and 28 mean salts of 8, 12 and 16 bytes, each plus 12 bytes of check and code.
    const size_t expected[] = {20, 24, 28};
    for (int mode = 1; mode <= 3; ++mode) {
        const std::vector<uint8_t> enc = Encrypt("pw", mode, {});
        EXPECT_EQ(enc.size(), expected[mode - 1]);
        const DecryptOutcome out = Decrypt("pw", mode, enc);
        EXPECT_EQ(out.result, orOk);
        EXPECT_TRUE(out.output.empty());
    }
}

// Blocks of any length follow each other: the key-stream position carries over.
TEST(EncryptionStream, BlocksOfAnyLengthJoin) {
    const std::vector<uint8_t> plain = Pattern(20000);
    // A 64-byte buffer object is driven by hand here: header, blocks and trailer, without the
    // stream helper.
    TEncryption crypt("pieces", 2, 64);
    TMemoryStream dst;
    ASSERT_TRUE(crypt.WriteHeader(dst));
    std::vector<uint8_t> work = plain;
    size_t pos = 0;
    // The piece lengths run 1, 4, 13, 40, 121, ..., never aligned to 16, and the last piece is cut
    // to what is left.
    for (size_t piece = 1; pos < work.size(); piece = piece * 3 + 1) {
        const size_t n = std::min(piece, work.size() - pos);
        crypt.EncryptBlock(work.data() + pos, n);
        pos += n;
    }
    // The blocks were encrypted in place, so the ciphertext is written between the header and the
    // trailer in one piece.
    dst.Write(work.data(), work.size());
    ASSERT_TRUE(crypt.WriteTrailer(dst));
    const DecryptOutcome out = Decrypt("pieces", 2, dst.Data(), 4096);
    EXPECT_EQ(out.result, orOk);
    EXPECT_EQ(out.output, plain);
}

// One wrong password in 65536 passes the 2-byte check and fails only on the code, so
// nothing written is expected of at least one of three.
TEST(EncryptionStream, WrongPasswordFails) {
    const std::vector<uint8_t> enc = Encrypt("right", 1, Pattern(100));
    bool stoppedAtCheck = false;
    for (const char* wrong : {"wrong", "Right", "right "}) {
        const DecryptOutcome out = Decrypt(wrong, 1, enc);
        EXPECT_EQ(out.result, orError) << wrong;
        // At least one of the three wrong passwords must be caught by the check before any output
        // is written.
        stoppedAtCheck = stoppedAtCheck || out.output.empty();
    }
    EXPECT_TRUE(stoppedAtCheck);
}

// Damage anywhere fails; damaged ciphertext is still written out in full.
TEST(EncryptionStream, DamagedDataFails) {
    const std::vector<uint8_t> plain = Pattern(300);
    const std::vector<uint8_t> enc = Encrypt("pw", 3, plain);
    const size_t header = SaltLength(3) + 2;
    // The flipped positions are the first ciphertext byte, a middle one, the last ciphertext byte
    // (size - 11), and the first and last code bytes.
    for (size_t at : {header, header + 150, enc.size() - 11, enc.size() - 10, enc.size() - 1}) {
        std::vector<uint8_t> bad = enc;
        bad[at] ^= 0x01;
        const DecryptOutcome out = Decrypt("pw", 3, bad);
        EXPECT_EQ(out.result, orError) << "flipped byte " << at;
        ASSERT_EQ(out.output.size(), plain.size()) << "flipped byte " << at;
        std::vector<uint8_t> expected = plain;
        // A flipped ciphertext bit flips the same plaintext bit; flips in the code leave the
        // plaintext untouched and only fail authentication.
        if (at < header + plain.size())
            expected[at - header] ^= 0x01;
        EXPECT_EQ(out.output, expected);
    }
    std::vector<uint8_t> badSalt = enc;
    // A changed salt gives a different key, so either the check or the code must fail.
    badSalt[0] ^= 0x80;
    EXPECT_EQ(Decrypt("pw", 3, badSalt).result, orError);
}

TEST(EncryptionStream, LongPasswordCountsItsFirst128Bytes) {
    std::string longPwd(200, 'x');
    for (size_t i = 0; i < longPwd.size(); ++i)
        longPwd[i] = static_cast<char>('!' + i % 90);
    const std::vector<uint8_t> enc = Encrypt(longPwd, 3, Pattern(50));
    // Keys use the first 128 bytes of a password: 128 bytes decrypt, 127 do not.
    EXPECT_EQ(Decrypt(longPwd.substr(0, 128), 3, enc).result, orOk);
    EXPECT_EQ(Decrypt(longPwd.substr(0, 127), 3, enc).result, orError);
    // Mode 0 with a 200-byte password picks mode 3.
    EXPECT_EQ(TEncryption(longPwd, 0, 64).KeyMode(), 3);
}

TEST(EncryptionKeyMode, AutomaticModeFollowsPasswordLength) {
    // The automatic choice switches at 32 and 48 characters: below 32 gives mode 1, 32 to 47 gives
    // mode 2, 48 and longer give mode 3.
    const std::pair<size_t, int> cases[] = {{0, 1},  {31, 1},  {32, 2}, {47, 2},
                                            {48, 3}, {128, 3}, {200, 3}};
    for (auto [length, mode] : cases) {
        TEncryption crypt(std::string(length, 'p'), 0, 64);
        EXPECT_EQ(crypt.KeyMode(), mode) << length;
        EXPECT_TRUE(crypt.FixedKey()) << "construction always leaves the key fixed";
    }
    TEncryption crypt(std::string(40, 'p'), 1, 64);
    // SetKeyMode(0) chooses from the length again (40 characters give mode 2) and clears FixedKey,
    // unlike the constructor.
    crypt.SetKeyMode(0);
    EXPECT_EQ(crypt.KeyMode(), 2);
    EXPECT_FALSE(crypt.FixedKey());
    crypt.SetKeyMode(3);
    EXPECT_EQ(crypt.KeyMode(), 3);
    // Out-of-range values behave like 0: they give mode 2 again, not the mode 3 set just before.
    for (int impossible : {-1, 4, 99}) {
        crypt.SetKeyMode(impossible);
        EXPECT_EQ(crypt.KeyMode(), 2) << impossible;
    }
}

TEST(EncryptionKeyMode, ReaderMustUseTheWritersMode) {
    const std::vector<uint8_t> enc = Encrypt("pw", 3, Pattern(40));
    // A reader in mode 1 expects another salt length and fails; after it switches to the writer's
    // mode, the same object succeeds.
    TEncryption reader("pw", 1, 64);
    TBytesStream src(enc);
    TMemoryStream dst;
    EXPECT_EQ(reader.DecryptStreamEx(src, &dst, static_cast<int64_t>(enc.size()), false), orError);
    reader.SetKeyMode(3);
    src.SetPosition(0);
    // The destination is emptied and rewound, so bytes from the failed attempt cannot pass as the
    // result.
    dst.SetSize(0);
    dst.SetPosition(0);
    EXPECT_EQ(reader.DecryptStreamEx(src, &dst, static_cast<int64_t>(enc.size()), false), orOk);
    EXPECT_EQ(dst.Data(), Pattern(40));
}

TEST(EncryptionKeyMode, ContextRefusesInvalidKeyInput) {
    // Refused, in order: mode 0, mode 4, a 129-byte password, and an 8-byte salt for mode 2; a
    // 128-byte password in mode 1 is accepted.
    TFCryptContext ctx;
    std::array<uint8_t, PasswordCheckSize> check{};
    const uint8_t salt[16] = {};
    EXPECT_FALSE(ctx.Init("pw", 0, salt, 8, check));
    EXPECT_FALSE(ctx.Init("pw", 4, salt, 16, check));
    EXPECT_FALSE(ctx.Init(std::string(129, 'a'), 1, salt, 8, check));
    EXPECT_FALSE(ctx.Init("pw", 2, salt, 8, check)) << "salt length of another mode";
    EXPECT_TRUE(ctx.Init(std::string(128, 'a'), 1, salt, 8, check));
}

// Every truncation and every overlong length ends in orError, never in a read past the data.
TEST(EncryptionStream, TruncatedOrMisstatedLengthFails) {
    const std::vector<uint8_t> enc = Encrypt("pw", 2, Pattern(100));
    // Every strict prefix, down to zero bytes, must fail.
    for (size_t cut = 0; cut < enc.size(); ++cut) {
        std::vector<uint8_t> part(enc.begin(), enc.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(Decrypt("pw", 2, part).result, orError) << cut;
    }
    TEncryption crypt("pw", 2, 64);
    // A length of -1, of 0, or one byte past the real data must fail, even with no destination to
    // write to.
    for (int64_t length : {int64_t{-1}, int64_t{0}, static_cast<int64_t>(enc.size() + 1)}) {
        TBytesStream src(enc);
        EXPECT_EQ(crypt.DecryptStreamEx(src, nullptr, length, false), orError) << length;
    }
}

TEST(EncryptionStream, ReadAndWriteErrorsGiveOrError) {
    const std::vector<uint8_t> plain = Pattern(500);
    const std::vector<uint8_t> enc = Encrypt("pw", 1, plain);
    for (bool throws : {true, false}) {
        // Limits fall at the start, inside the salt, inside the ciphertext and inside the final
        // code; each is tried with both throwing and short streams.
        for (size_t limit : {size_t{0}, size_t{5}, size_t{100}, enc.size() - 3}) {
            SCOPED_TRACE(std::to_string(limit) + (throws ? " throwing" : " short"));
            TEncryption crypt("pw", 1, 64);
            // With fail_reads false, only writes are limited (encryption's destination); badSrc
            // below limits only reads.
            TFailingStream badDest(limit, false, throws);
            TBytesStream src(plain);
            EXPECT_EQ(crypt.EncryptStreamEx(src, badDest, false), orError);
            TFailingStream badSrc(limit, true, throws);
            badSrc.Write(enc.data(), enc.size());
            badSrc.SetPosition(0);
            TMemoryStream dst;
            EXPECT_EQ(crypt.DecryptStreamEx(badSrc, &dst, static_cast<int64_t>(enc.size()), false),
                      orError);
        }
    }
}

TEST(EncryptionStream, VerifiesWithoutDestination) {
    std::vector<uint8_t> enc = Encrypt("pw", 1, Pattern(1000));
    TEncryption crypt("pw", 1, 64);
    TBytesStream src(enc);
    EXPECT_EQ(crypt.DecryptStreamEx(src, nullptr, static_cast<int64_t>(enc.size()), false), orOk);
    enc[500] ^= 4;
    TBytesStream bad(enc);
    EXPECT_EQ(crypt.DecryptStreamEx(bad, nullptr, static_cast<int64_t>(enc.size()), false),
              orError);
}

// Progress counts the bytes read so far; cancel stops after the current block.
TEST(EncryptionStream, ProgressAndCancel) {
    std::vector<std::pair<TFileAction, int64_t>> seen;
    // A 16-byte buffer over 40 bytes gives progress after each block: 16, 32, then 40.
    TEncryption crypt("pw", 1, 16);
    crypt.SetOnProgress([&](TFileAction a, int64_t n, bool limit) {
        EXPECT_TRUE(limit);
        seen.emplace_back(a, n);
    });
    TBytesStream src(Pattern(40));
    TMemoryStream enc;
    ASSERT_EQ(crypt.EncryptStreamEx(src, enc, true), orOk);
    using P = std::vector<std::pair<TFileAction, int64_t>>;
    EXPECT_EQ(seen, (P{{acEncrypt, 16}, {acEncrypt, 32}, {acEncrypt, 40}}));

    seen.clear();
    enc.SetPosition(0);
    ASSERT_EQ(crypt.DecryptStreamEx(enc, nullptr, enc.Size(), true), orOk);
    EXPECT_EQ(seen, (P{{acDecrypt, 16}, {acDecrypt, 32}, {acDecrypt, 40}}));

    int asked = 0;
    // Cancel is asked once per block and returns true on the second ask, so two 16-byte blocks are
    // processed: 8 salt + 2 check + 32 = 42 bytes, with no code.
    auto cancelOnSecond = [&] { return ++asked == 2; };
    src.SetPosition(0);
    TMemoryStream cut;
    EXPECT_EQ(crypt.EncryptStreamEx(src, cut, true, cancelOnSecond), orUserBreak);
    EXPECT_EQ(cut.Size(), 10 + 32) << "two blocks and no authentication code";
    asked = 0;
    enc.SetPosition(0);
    TMemoryStream part;
    EXPECT_EQ(crypt.DecryptStreamEx(enc, &part, enc.Size(), true, cancelOnSecond), orUserBreak);
    EXPECT_EQ(part.Size(), 32);

    seen.clear();
    TBytesStream empty(Encrypt("pw", 1, {}));
    EXPECT_EQ(crypt.DecryptStreamEx(empty, nullptr, empty.Size(), true), orOk);
    // An empty ciphertext still reports progress once, with 0 bytes.
    EXPECT_EQ(seen, (P{{acDecrypt, 0}})) << "an empty ciphertext still makes one pass";
}

TEST(EncryptionStream, WaitsWhilePaused) {
    // The event starts unset, so encryption must wait; the 50 ms sleep checks that it has not
    // finished before Set.
    TManualResetEvent pause(false);
    TEncryption crypt("pw", 1, 64);
    crypt.SetEvent(&pause);
    std::atomic<bool> done{false};
    TBytesStream src(Pattern(100));
    TMemoryStream dst;
    std::thread worker([&] {
        EXPECT_EQ(crypt.EncryptStreamEx(src, dst, false), orOk);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    pause.Set();
    worker.join();
    EXPECT_TRUE(done);
    // 8 salt + 2 check + 100 data + 10 code bytes.
    EXPECT_EQ(dst.Size(), 10 + 100 + 10);
}

// One object handles many streams one after another, also across key modes.
TEST(EncryptionStream, ObjectServesSeveralStreams) {
    TEncryption crypt("reuse", 1, 64);
    // Each stream switches mode on the same object; the data sizes 71, 73, 72 and 71 differ, so
    // stale state would show.
    for (int mode : {1, 3, 2, 1}) {
        crypt.SetKeyMode(mode);
        TBytesStream src(Pattern(70 + static_cast<size_t>(mode)));
        TMemoryStream enc;
        ASSERT_EQ(crypt.EncryptStreamEx(src, enc, false), orOk);
        enc.SetPosition(0);
        TMemoryStream dst;
        EXPECT_EQ(crypt.DecryptStreamEx(enc, &dst, enc.Size(), false), orOk) << mode;
        EXPECT_EQ(dst.Data(), Pattern(70 + static_cast<size_t>(mode)));
    }
}

TEST(EncryptionStream, SaltsDiffer) {
    const std::vector<uint8_t> a = Encrypt("pw", 1, Pattern(32));
    const std::vector<uint8_t> b = Encrypt("pw", 1, Pattern(32));
    // The first 8 bytes are the mode 1 salt, fresh for each stream, so the same password and data
    // still give different output.
    EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 8),
              std::vector<uint8_t>(b.begin(), b.begin() + 8));
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tx
