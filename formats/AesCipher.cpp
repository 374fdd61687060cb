// The cipher context: PBKDF2 keys, AES counter mode with a little-endian 64-bit counter in
// the first 8 bytes of the counter block, and HMAC-SHA1 over the ciphertext.
// OpenSSL's own CTR mode counts big-endian, so the key stream is made here: a batch of
// counter blocks is encrypted with AES-ECB in one call and then XORed with the data.

#include "formats/AesLib.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tx {

namespace {

constexpr size_t AesBlock = 16;
constexpr size_t KeyStreamBatch = 16 * 1024; // bytes of key stream made per AES call
constexpr unsigned KeyIterations = 1000;
constexpr size_t Sha1Size = 20;

const EVP_CIPHER* EcbCipher(int KeyMode) {
    switch (KeyMode) {
    case 1:
        return EVP_aes_128_ecb();
    case 2:
        return EVP_aes_192_ecb();
    default:
        return EVP_aes_256_ecb();
    }
}

uint64_t LittleEndian(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return __builtin_bswap64(v);
}

void XorInto(uint8_t* __restrict Data, const uint8_t* __restrict Key, size_t Len) {
    size_t i = 0;
    for (; i + 32 <= Len; i += 32) {
        uint64_t d[4], k[4];
        std::memcpy(d, Data + i, 32);
        std::memcpy(k, Key + i, 32);
        for (int j = 0; j < 4; ++j)
            d[j] ^= k[j];
        std::memcpy(Data + i, d, 32);
    }
    for (; i < Len; ++i)
        Data[i] ^= Key[i];
}

} // namespace

namespace Internal {

struct TCipherState {
    TCipherState() {
        aes = EVP_CIPHER_CTX_new();
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        hmac = mac ? EVP_MAC_CTX_new(mac) : nullptr;
        if (!aes || !hmac) {
            Free();
            throw std::runtime_error("The cipher library could not be initialised");
        }
    }
    ~TCipherState() { Free(); }
    TCipherState(const TCipherState&) = delete;
    TCipherState& operator=(const TCipherState&) = delete;

    void Free() {
        EVP_MAC_CTX_free(hmac);
        EVP_MAC_free(mac);
        EVP_CIPHER_CTX_free(aes);
    }

    EVP_CIPHER_CTX* aes = nullptr;
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* hmac = nullptr;
};

} // namespace Internal

size_t KeyLength(int KeyMode) {
    return KeyMode >= MinKeyMode && KeyMode <= MaxKeyMode ? 8 + 8 * static_cast<size_t>(KeyMode)
                                                          : 0;
}

size_t SaltLength(int KeyMode) {
    return KeyLength(KeyMode) / 2;
}

std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view Password, std::string_view Salt,
                                    unsigned Iterations, size_t Length) {
    std::vector<uint8_t> out(Length);
    if (PKCS5_PBKDF2_HMAC(Password.data(), static_cast<int>(Password.size()),
                          reinterpret_cast<const unsigned char*>(Salt.data()),
                          static_cast<int>(Salt.size()), static_cast<int>(Iterations), EVP_sha1(),
                          static_cast<int>(Length), out.data()) != 1)
        return {};
    return out;
}

TFCryptContext::TFCryptContext()
    : state_(std::make_unique<Internal::TCipherState>()), keyStream_(KeyStreamBatch) {}

TFCryptContext::~TFCryptContext() {
    OPENSSL_cleanse(keyStream_.data(), keyStream_.size());
}

bool TFCryptContext::Init(std::string_view Password, int KeyMode, const uint8_t* Salt,
                          size_t SaltLen, std::array<uint8_t, PasswordCheckSize>& PwdCheck) {
    ready_ = false;
    const size_t keyLen = KeyLength(KeyMode);
    if (keyLen == 0 || Password.size() > MaxPasswordLength || SaltLen != SaltLength(KeyMode))
        return false;
    std::vector<uint8_t> material =
        Pbkdf2HmacSha1(Password, std::string_view(reinterpret_cast<const char*>(Salt), SaltLen),
                       KeyIterations, 2 * keyLen + PasswordCheckSize);
    if (material.empty())
        return false;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA1"), 0),
        OSSL_PARAM_construct_end()};
    const bool ok = EVP_EncryptInit_ex(state_->aes, EcbCipher(KeyMode), nullptr, material.data(),
                                       nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(state_->aes, 0) == 1 &&
                    EVP_MAC_init(state_->hmac, material.data() + keyLen, keyLen, params) == 1;
    std::copy_n(material.data() + 2 * keyLen, PasswordCheckSize, PwdCheck.begin());
    OPENSSL_cleanse(material.data(), material.size());
    counter_ = 0;
    keyLen_ = 0;
    keyPos_ = 0;
    ready_ = ok;
    return ok;
}

void TFCryptContext::RefillKeyStream(size_t Wanted) {
    const size_t blocks =
        std::clamp<size_t>((Wanted + AesBlock - 1) / AesBlock, 1, KeyStreamBatch / AesBlock);
    uint8_t* ks = keyStream_.data();
    for (size_t b = 0; b < blocks; ++b) {
        const uint64_t block[2] = {LittleEndian(++counter_), 0};
        std::memcpy(ks + b * AesBlock, block, AesBlock);
    }
    int outLen = 0;
    if (EVP_EncryptUpdate(state_->aes, ks, &outLen, ks, static_cast<int>(blocks * AesBlock)) != 1 ||
        static_cast<size_t>(outLen) != blocks * AesBlock)
        throw std::runtime_error("AES encryption failed");
    keyLen_ = blocks * AesBlock;
    keyPos_ = 0;
}

void TFCryptContext::Crypt(uint8_t* Data, size_t Len) {
    if (!ready_)
        throw std::logic_error("Cipher used before its keys were derived");
    while (Len > 0) {
        if (keyPos_ == keyLen_)
            RefillKeyStream(Len);
        const size_t n = std::min(Len, keyLen_ - keyPos_);
        XorInto(Data, keyStream_.data() + keyPos_, n);
        keyPos_ += n;
        Data += n;
        Len -= n;
    }
}

void TFCryptContext::Authenticate(const uint8_t* Data, size_t Len) {
    if (!ready_)
        throw std::logic_error("Cipher used before its keys were derived");
    if (Len > 0 && EVP_MAC_update(state_->hmac, Data, Len) != 1)
        throw std::runtime_error("HMAC-SHA1 failed");
}

std::array<uint8_t, AuthCodeSize> TFCryptContext::FinishAuth() {
    if (!ready_)
        throw std::logic_error("Cipher used before its keys were derived");
    uint8_t digest[EVP_MAX_MD_SIZE];
    size_t len = 0;
    if (EVP_MAC_final(state_->hmac, digest, &len, sizeof digest) != 1 || len != Sha1Size)
        throw std::runtime_error("HMAC-SHA1 failed");
    ready_ = false;
    std::array<uint8_t, AuthCodeSize> code{};
    std::copy_n(digest, AuthCodeSize, code.begin());
    return code;
}

} // namespace tx
