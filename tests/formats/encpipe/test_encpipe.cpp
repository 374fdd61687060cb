// Encrypted copies of a few MiB, long enough that their ciphertext is authenticated on a
// second thread while it is decrypted: they read back at every size around the quarter-MiB
// blocks, and every way the data or the sink can fail ends in an error (or the cancel),
// never in success.

#include "formats/AesLib.h"
#include "tests/formats/aes/AesTestStreams.h"

#include <gtest/gtest.h>

#include <functional>

namespace tx {
namespace {

using Testing::Pattern;
using Testing::TBytesStream;
using Testing::TFailingStream;

constexpr size_t Block = 256 * 1024;
constexpr size_t EncHeader = EncFileHeaderSize + 16 + PasswordCheckSize; // AES-256

std::vector<uint8_t> EncryptedCopy(const std::vector<uint8_t>& plain) {
    TEncryption crypt("pw", 3, 65536);
    TBytesStream src(plain);
    TMemoryStream file;
    EXPECT_EQ(EncryptEncFile(crypt, 0, 0, src, file, false), orOk);
    return file.Data();
}

TOpResult Decrypt(const std::string& pwd, TStream& file, TStream* sink,
                  const TCancelCallback& cancel = {}) {
    TEncryption crypt(pwd, 1, 65536);
    TEncFileHeader header;
    if (!ReadEncFileHeader(file, header))
        return orError;
    return DecryptEncFile(crypt, header, file, sink, false, cancel);
}

TEST(LongEncryptedCopy, ReadsBackAtEverySizeAroundTheBlocks) {
    for (size_t size : {4 * Block - 1, 4 * Block, 4 * Block + 1, 9 * Block + 17, 12 * Block}) {
        const std::vector<uint8_t> plain = Pattern(size);
        const std::vector<uint8_t> file = EncryptedCopy(plain);
        TBytesStream src(file);
        TMemoryStream out;
        EXPECT_EQ(Decrypt("pw", src, &out), orOk) << size;
        EXPECT_EQ(out.Data(), plain) << size;
        TBytesStream again(file);
        EXPECT_EQ(Decrypt("pw", again, nullptr), orOk) << size << " without a sink";
    }
}

struct FailureCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Harm; // on the encrypted copy
    std::string Password = "pw";
    size_t SinkLimit = SIZE_MAX; // the sink runs full after so many bytes
    bool SinkThrows = false;
    size_t SourceLimit = SIZE_MAX; // reads of the copy fail after so many bytes
    size_t CancelAfter = 0;        // blocks, 0: never
    TOpResult Expected = orError;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.Name;
}

void Flip(std::vector<uint8_t>& b, size_t at) {
    b[at] ^= 0x20;
}

class LongCopyFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LongCopyFailure, IsNeverSuccess) {
    const FailureCase& c = GetParam();
    std::vector<uint8_t> file = EncryptedCopy(Pattern(10 * Block + 5));
    if (c.Harm)
        c.Harm(file);
    TFailingStream src(c.SourceLimit, true, true);
    src.Write(file.data(), file.size());
    src.SetPosition(0);
    TFailingStream sink(c.SinkLimit, false, c.SinkThrows);
    size_t blocks = 0;
    auto cancel = [&] { return c.CancelAfter != 0 && ++blocks >= c.CancelAfter; };
    EXPECT_EQ(Decrypt(c.Password, src, &sink, cancel), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    EncryptedCopy, LongCopyFailure,
    ::testing::Values(
        FailureCase{"LastCipherByteDamaged", [](auto& b) { Flip(b, b.size() - AuthCodeSize - 1); }},
        FailureCase{"FirstCipherByteDamaged", [](auto& b) { Flip(b, EncHeader); }},
        FailureCase{"AuthCodeDamaged", [](auto& b) { Flip(b, b.size() - 1); }},
        FailureCase{"CutByABlock", [](auto& b) { b.resize(b.size() - Block); }},
        FailureCase{"CutInsideTheAuthCode", [](auto& b) { b.resize(b.size() - 3); }},
        FailureCase{"WrongPassword", {}, "other"},
        FailureCase{"SinkFullPartWay", {}, "pw", 3 * Block + 100},
        FailureCase{"SinkFailsPartWay", {}, "pw", 3 * Block + 100, true},
        FailureCase{"ReadFailsPartWay", {}, "pw", SIZE_MAX, false, 5 * Block},
        FailureCase{
            "CancelledAfterTwoBlocks", {}, "pw", SIZE_MAX, false, SIZE_MAX, 2, orUserBreak}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx
