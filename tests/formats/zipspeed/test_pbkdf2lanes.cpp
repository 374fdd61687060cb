// The zip key derivation iterates up to four output blocks side by side; every length
// from one block to past the four-block group must match OpenSSL's PBKDF2.
#include "formats/AesLib.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

using namespace tx;

namespace {

std::vector<uint8_t> Reference(const std::string& pwd, const std::string& salt, unsigned iter,
                               size_t len) {
    std::vector<uint8_t> out(len);
    PKCS5_PBKDF2_HMAC_SHA1(pwd.data(), static_cast<int>(pwd.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), static_cast<int>(iter),
                           static_cast<int>(len), out.data());
    return out;
}

} // namespace

TEST(Pbkdf2Lanes, MatchesOpenSslForEveryBlockCount) {
    struct Row {
        std::string password, salt;
        unsigned iterations;
    };
    const Row rows[] = {
        {"bench", "0123456789abcdef", 1000},        // an AES-256 entry
        {"p", "salt1234", 1},                       // no iteration after the first
        {std::string(100, 'x'), "saltsaltsalt", 7}, // a password longer than a SHA-1 block
    };
    for (const Row& r : rows)
        for (size_t len : {1u, 20u, 21u, 34u, 50u, 66u, 80u, 81u, 100u, 170u}) {
            SCOPED_TRACE(r.password.substr(0, 8) + " / " + std::to_string(r.iterations) + " / " +
                         std::to_string(len));
            EXPECT_EQ(Pbkdf2HmacSha1(r.password, r.salt, r.iterations, len),
                      Reference(r.password, r.salt, r.iterations, len));
        }
}
