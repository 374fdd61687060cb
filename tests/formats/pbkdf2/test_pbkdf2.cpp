// Batched PBKDF2-HMAC-SHA1 against OpenSSL's, on every engine this processor has and on
// the engines chosen for each batch size: a key from the wrong lane or a wrong round
// would decrypt nothing, or encrypt what nobody can decrypt again.
#include "formats/Pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <iostream>
#include <string>

namespace {

using tx::Internal::TSha1Engine;

std::vector<uint8_t> Reference(const std::string& password, const std::string& salt,
                               unsigned iterations, size_t length) {
    std::vector<uint8_t> key(length);
    EXPECT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.data()),
                                     static_cast<int>(salt.size()), static_cast<int>(iterations),
                                     static_cast<int>(length), key.data()),
              1);
    return key;
}

// Keys of Count salts of SaltLength bytes each, all different.
std::vector<std::string> Salts(size_t count, size_t saltLength) {
    std::vector<std::string> salts;
    for (size_t i = 0; i < count; ++i) {
        std::string salt(saltLength, '\0');
        for (size_t b = 0; b < saltLength; ++b)
            salt[b] = static_cast<char>(i * 131 + b * 7 + 1);
        salts.push_back(salt);
    }
    return salts;
}

void ExpectLikeOpenSsl(const std::string& password, const std::vector<std::string>& salts,
                       unsigned iterations, size_t length, std::optional<TSha1Engine> engine) {
    const std::vector<std::string_view> views(salts.begin(), salts.end());
    const auto keys = tx::Pbkdf2HmacSha1Batch(password, views, iterations, length, engine);
    ASSERT_EQ(keys.size(), salts.size());
    for (size_t i = 0; i < salts.size(); ++i)
        EXPECT_EQ(keys[i], Reference(password, salts[i], iterations, length))
            << "key " << i << " of " << salts.size();
}

struct TEngineRow {
    const char* name;
    TSha1Engine engine;
};

class Pbkdf2Engine : public testing::TestWithParam<TEngineRow> {};

// Password lengths around the HMAC block (longer ones are hashed first), the salt
// lengths of the three key modes, their key material lengths (two keys and the 2-byte
// check) and iteration counts that start, take one and take many steps.
TEST_P(Pbkdf2Engine, MatchesOpenSsl) {
    if (!tx::Internal::HaveSha1Engine(GetParam().engine))
        GTEST_SKIP() << GetParam().name << " is not on this processor";
    std::cout << "engine " << GetParam().name << "\n";
    const struct {
        size_t passwordLength, saltLength, keyLength;
        unsigned iterations;
    } rows[] = {{8, 8, 34, 1000}, {64, 12, 50, 1000}, {65, 16, 66, 1000}, {128, 16, 66, 2},
                {0, 8, 34, 1},    {20, 12, 50, 2},    {100, 16, 66, 1000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "password " << row.passwordLength << ", salt " << row.saltLength << ", key "
                     << row.keyLength << ", iterations " << row.iterations);
        std::string password(row.passwordLength, '\0');
        for (size_t i = 0; i < password.size(); ++i)
            password[i] = static_cast<char>('!' + i % 90);
        ExpectLikeOpenSsl(password, Salts(3, row.saltLength), row.iterations, row.keyLength,
                          GetParam().engine);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Pbkdf2Engine,
                         testing::Values(TEngineRow{"Portable", TSha1Engine::Portable},
                                         TEngineRow{"ShaNi", TSha1Engine::ShaNi},
                                         TEngineRow{"Avx2", TSha1Engine::Avx2},
                                         TEngineRow{"Avx512", TSha1Engine::Avx512}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engines chosen for a batch split its chains between wide and narrow units; every
// split point (chains in full and partly filled vector registers, odd pairs) must keep
// each key with its own salt.
TEST(Pbkdf2Batch, EverySplitMatchesOpenSsl) {
    for (size_t count : {1, 2, 3, 4, 5, 7, 9}) {
        SCOPED_TRACE(testing::Message() << count << " salts");
        ExpectLikeOpenSsl("password", Salts(count, 16), 1000, 66, std::nullopt);
        ExpectLikeOpenSsl("password", Salts(count, 12), 3, 50, std::nullopt);
    }
}

TEST(Pbkdf2Batch, NoSaltsGiveNoKeys) {
    EXPECT_TRUE(tx::Pbkdf2HmacSha1Batch("password", {}, 1000, 66).empty());
}

} // namespace
