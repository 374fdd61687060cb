// Entries that 7z encrypts with AES in a zip archive are encrypted streams of our layout:
// salt, password check, ciphertext, 10-byte code. Decrypting them checks key derivation,
// the little-endian counter and the authentication code against an independent program.

#include "formats/AesLib.h"
#include "tests/formats/PeerTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tx {
namespace {

namespace fs = std::filesystem;

class AesPeer : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tx-aes-peer.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        plain_.resize(40000); // more than one batch of key stream
        for (size_t i = 0; i < plain_.size(); ++i)
            plain_[i] = static_cast<uint8_t>(i * 13 + i / 256);
        std::ofstream(dir_ / "plain.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(plain_.data()),
                   static_cast<std::streamsize>(plain_.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The data of the first entry of a stored (uncompressed) archive made by 7z.
    std::vector<uint8_t> PeerEntryData(int bits, const std::string& pwd) {
        const fs::path zip = dir_ / ("a" + std::to_string(bits) + ".zip");
        const std::string cmd = "cd '" + dir_.string() + "' && 7z a -tzip -mx0 -mem=AES" +
                                std::to_string(bits) + " -p" + pwd + " '" + zip.string() +
                                "' plain.bin >/dev/null";
        EXPECT_EQ(test::Shell(cmd), 0) << cmd;
        std::ifstream in(zip, std::ios::binary);
        std::vector<uint8_t> z((std::istreambuf_iterator<char>(in)), {});
        if (z.size() < 30)
            return {};
        auto le = [&](size_t at, int n) {
            uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = v << 8 | z[at + static_cast<size_t>(i)];
            return v;
        };
        const size_t start = 30 + le(26, 2) + le(28, 2);
        const size_t size = le(18, 4);
        if (start + size > z.size())
            return {};
        return {z.begin() + static_cast<ptrdiff_t>(start),
                z.begin() + static_cast<ptrdiff_t>(start + size)};
    }

    fs::path dir_;
    std::vector<uint8_t> plain_;
};

TEST_F(AesPeer, DecryptsEntriesOf7z) {
    const int bits[] = {128, 192, 256};
    for (int mode = 1; mode <= 3; ++mode) {
        const std::vector<uint8_t> data = PeerEntryData(bits[mode - 1], "Peer-Pass_42");
        ASSERT_EQ(data.size(), plain_.size() + SaltLength(mode) + 2 + 10) << mode;
        TEncryption crypt("Peer-Pass_42", mode, 4096);
        TMemoryStream src;
        src.Write(data.data(), data.size());
        src.SetPosition(0);
        TMemoryStream dst;
        EXPECT_EQ(crypt.DecryptStreamEx(src, &dst, src.Size(), false), orOk) << mode;
        EXPECT_EQ(dst.Data(), plain_) << mode;

        TEncryption wrong("peer-pass_42", mode, 4096);
        src.SetPosition(0);
        EXPECT_EQ(wrong.DecryptStreamEx(src, nullptr, src.Size(), false), orError) << mode;
    }
}

} // namespace
} // namespace tx
