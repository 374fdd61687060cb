// The cipher context: PBKDF2 keys, AES counter mode with a little-endian 64-bit counter in
// the first 8 bytes of the counter block, and HMAC-SHA1 over the ciphertext.
// OpenSSL's own CTR mode counts big-endian, so the key stream is made here: a batch of
// counter blocks is encrypted with AES-ECB in one call and then XORed with the data.

// The SHA-1 block functions of PBKDF2 are the fastest way to it and stay in OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "formats/AesLib.h"
#include "formats/Pbkdf2.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace tx {

namespace {

// AES works on 16-byte blocks, and each counter block is one of them.
constexpr size_t AesBlock = 16;
// At most 16 KiB of key stream, or 1024 counter blocks, is made per AES call.
constexpr size_t KeyStreamBatch = 16 * 1024; // bytes of key stream made per AES call
// The size in bytes of a SHA-1 digest, and so of one PBKDF2 output block.
constexpr size_t Sha1Size = 20;

// Mode 1 picks AES-128 and mode 2 picks AES-192; every other mode gets AES-256. KeyLength gives 16
// bytes for mode 1 and 24 for mode 2, the key sizes of the first two.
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

// Byte-swaps on big-endian hosts, so the counter's bytes in memory are little-endian either way.
uint64_t LittleEndian(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return __builtin_bswap64(v);
}

// Out = In ^ Key; Out may be In.
void XorInto(const uint8_t* In, uint8_t* Out, const uint8_t* __restrict Key, size_t Len) {
    // Works 32 bytes a round as four 64-bit words, using memcpy to avoid unaligned loads. Each
    // chunk is read in full before it is written, so Out may equal In. Key is marked __restrict
    // and must not overlap Out.
    size_t i = 0;
    for (; i + 32 <= Len; i += 32) {
        uint64_t d[4], k[4];
        std::memcpy(d, In + i, 32);
        std::memcpy(k, Key + i, 32);
        for (int j = 0; j < 4; ++j)
            d[j] ^= k[j];
        std::memcpy(Out + i, d, 32);
    }
    // The last 0 to 31 bytes are handled one at a time.
    for (; i < Len; ++i)
        Out[i] = In[i] ^ Key[i];
}

} // namespace

namespace Internal {

// Owns the OpenSSL handles of one context: the AES context, the HMAC algorithm and its MAC
// context.
struct TCipherState {
    TCipherState() {
        aes = EVP_CIPHER_CTX_new();
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        hmac = mac ? EVP_MAC_CTX_new(mac) : nullptr;
        // On a failed allocation, the handles already made are released before the throw, because
        // the destructor does not run for a constructor that throws.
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

// The key is 8 + 8 * mode bytes: mode 1 gives 16 and mode 2 gives 24. A mode outside the range
// gives 0, which the callers here treat as invalid.
size_t KeyLength(int KeyMode) {
    return KeyMode >= MinKeyMode && KeyMode <= MaxKeyMode ? 8 + 8 * static_cast<size_t>(KeyMode)
                                                          : 0;
}

// The salt is half the key length, so 8 bytes for mode 1.
size_t SaltLength(int KeyMode) {
    return KeyLength(KeyMode) / 2;
}

// The material is an AES key, an HMAC key of the same length and the password check, in that
// order; an invalid mode gives 0.
size_t KeyMaterialLength(int KeyMode) {
    return KeyLength(KeyMode) == 0 ? 0 : 2 * KeyLength(KeyMode) + PasswordCheckSize;
}

namespace {

// Returns the five state words after exactly one block; after the pad block, these are the
// chaining values the iteration continues from.
Internal::TSha1Words Words(const SHA_CTX& c) {
    return {{c.h0, c.h1, c.h2, c.h3, c.h4}};
}

// Turns big-endian digest bytes into the SHA-1 state words.
Internal::TSha1Words FromBytes(const unsigned char* digest) {
    Internal::TSha1Words w;
    for (int i = 0; i < 5; ++i)
        w.h[i] = static_cast<uint32_t>(digest[4 * i]) << 24 | digest[4 * i + 1] << 16 |
                 digest[4 * i + 2] << 8 | digest[4 * i + 3];
    return w;
}

// The reverse of FromBytes.
void ToBytes(const Internal::TSha1Words& w, unsigned char* digest) {
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<unsigned char>(w.h[i] >> (24 - 8 * b));
}

// The SHA-1 states after the password's inner and outer HMAC pads.
struct THmacPads {
    explicit THmacPads(std::string_view Password) {
        // As HMAC requires, a password longer than one SHA-1 block is hashed first, and a shorter
        // one is padded with zeros to the block size.
        unsigned char key[SHA_CBLOCK] = {};
        if (Password.size() > SHA_CBLOCK)
            SHA1(reinterpret_cast<const unsigned char*>(Password.data()), Password.size(), key);
        else
            std::memcpy(key, Password.data(), Password.size());
        // Each pad is the key XORed with its HMAC pad byte. Only the SHA-1 state after hashing the
        // pad is kept, and the key and pads are wiped.
        unsigned char pad[SHA_CBLOCK];
        Start(inner, key, pad, 0x36);
        Start(outer, key, pad, 0x5C);
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(pad, sizeof pad);
    }
    ~THmacPads() {
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
    }
    THmacPads(const THmacPads&) = delete;
    THmacPads& operator=(const THmacPads&) = delete;

    static void Start(SHA_CTX& c, const unsigned char* key, unsigned char* pad, unsigned char x) {
        SHA1_Init(&c);
        for (size_t i = 0; i < SHA_CBLOCK; ++i)
            pad[i] = key[i] ^ x;
        SHA1_Update(&c, pad, SHA_CBLOCK);
    }

    // The first HMAC value of output block Index (from 1) for Salt.
    Internal::TSha1Words First(std::string_view Salt, uint32_t Index) const {
        // The block index is big-endian, as PBKDF2 needs.
        const unsigned char index[4] = {
            static_cast<unsigned char>(Index >> 24), static_cast<unsigned char>(Index >> 16),
            static_cast<unsigned char>(Index >> 8), static_cast<unsigned char>(Index)};
        unsigned char digest[Sha1Size];
        // Working on copies of the stored states, the inner hash of salt and index, followed by
        // the outer hash of that digest, gives the first HMAC value of this block.
        SHA_CTX c = inner;
        SHA1_Update(&c, Salt.data(), Salt.size());
        SHA1_Update(&c, index, sizeof index);
        SHA1_Final(digest, &c);
        c = outer;
        SHA1_Update(&c, digest, Sha1Size);
        SHA1_Final(digest, &c);
        const Internal::TSha1Words w = FromBytes(digest);
        OPENSSL_cleanse(&c, sizeof c);
        OPENSSL_cleanse(digest, sizeof digest);
        return w;
    }

    SHA_CTX inner, outer;
};

} // namespace

// HMAC-SHA1 with the pad states computed once: every PBKDF2 iteration then costs two
// SHA-1 blocks, and the chains of all output blocks of all salts are iterated together.
std::vector<std::vector<uint8_t>> Pbkdf2HmacSha1Batch(std::string_view Password,
                                                      const std::vector<std::string_view>& Salts,
                                                      unsigned Iterations, size_t Length,
                                                      std::optional<Internal::TSha1Engine> Engine) {
    const THmacPads pads(Password);
    // Output blocks per key, rounded up: a Length of 50 needs 3 blocks of 20, and the last gives
    // 10 bytes.
    const size_t blocks = (Length + Sha1Size - 1) / Sha1Size;
    // Chains are laid out key by key: the chain for salt k and block b sits at k * blocks + b.
    std::vector<Internal::TSha1Words> chains;
    chains.reserve(Salts.size() * blocks);
    for (std::string_view salt : Salts)
        for (size_t b = 0; b < blocks; ++b)
            chains.push_back(pads.First(salt, static_cast<uint32_t>(b + 1)));
    // The pad states are passed as words, so the iteration code can start each HMAC from them.
    const Internal::TSha1Words inner = Words(pads.inner), outer = Words(pads.outer);
    if (Engine)
        Internal::Pbkdf2Sha1Chains(*Engine, inner, outer, chains.data(), chains.size(), Iterations);
    else
        Internal::Pbkdf2Sha1Chains(inner, outer, chains.data(), chains.size(), Iterations);
    std::vector<std::vector<uint8_t>> keys(Salts.size(), std::vector<uint8_t>(Length));
    unsigned char digest[Sha1Size];
    for (size_t k = 0; k < keys.size(); ++k)
        for (size_t b = 0; b < blocks; ++b) {
            ToBytes(chains[k * blocks + b], digest);
            // The last block is cut to the bytes still missing: for 50 bytes, block 2 copies 50 -
            // 40 = 10.
            std::memcpy(keys[k].data() + b * Sha1Size, digest,
                        std::min(Sha1Size, Length - b * Sha1Size));
        }
    // Both buffers held derived key material and are wiped before the return.
    OPENSSL_cleanse(digest, sizeof digest);
    OPENSSL_cleanse(chains.data(), chains.size() * sizeof(Internal::TSha1Words));
    return keys;
}

std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view Password, std::string_view Salt,
                                    unsigned Iterations, size_t Length) {
    // Runs a batch of one salt and moves its only key out.
    return std::move(Pbkdf2HmacSha1Batch(Password, {Salt}, Iterations, Length).front());
}

size_t Pbkdf2BatchSize(size_t Length) {
    // At least one block is counted, so a Length of 0 counts as one.
    const size_t blocks = std::max<size_t>(1, (Length + Sha1Size - 1) / Sha1Size);
    // Example: 8 lanes and 2 blocks per key give 4 keys. 8 lanes and 3 blocks give 8 / gcd(8, 3) =
    // 8 keys, or 24 blocks in three full batches. 4 lanes and 6 blocks give 2 keys, or 12 blocks
    // in three batches of 4.
    const size_t lanes = Internal::Sha1BatchLanes();
    // Keys whose blocks fill the lanes: as many as fit, or, when one key has more blocks
    // than there are lanes, enough keys to leave none of the last batch empty.
    return lanes >= blocks ? lanes / blocks : lanes / std::gcd(lanes, blocks);
}

// The key stream buffer holds one batch and is allocated once. The cipher state throws if its
// OpenSSL handles cannot be made.
TFCryptContext::TFCryptContext()
    : state_(std::make_unique<Internal::TCipherState>()), keyStream_(KeyStreamBatch) {}

// Leftover key stream is wiped before the buffer is freed.
TFCryptContext::~TFCryptContext() {
    OPENSSL_cleanse(keyStream_.data(), keyStream_.size());
}

bool TFCryptContext::Init(std::string_view Password, int KeyMode, const uint8_t* Salt,
                          size_t SaltLen, std::array<uint8_t, PasswordCheckSize>& PwdCheck) {
    // ready_ is cleared first, so a context whose Init fails cannot go on with its old keys.
    ready_ = false;
    // A bad mode, an overlong password or a salt of the wrong length fails before anything is
    // derived.
    if (KeyLength(KeyMode) == 0 || Password.size() > MaxPasswordLength ||
        SaltLen != SaltLength(KeyMode))
        return false;
    // KeyIterations rounds of PBKDF2 give key material with the layout that KeyMaterialLength
    // describes.
    std::vector<uint8_t> material =
        Pbkdf2HmacSha1(Password, std::string_view(reinterpret_cast<const char*>(Salt), SaltLen),
                       KeyIterations, KeyMaterialLength(KeyMode));
    // The material is wiped whether Start succeeds or not.
    const bool ok = Start(KeyMode, material, PwdCheck);
    OPENSSL_cleanse(material.data(), material.size());
    return ok;
}

// Accepts material of the right length from any derivation, including Pbkdf2HmacSha1Batch.
bool TFCryptContext::Start(int KeyMode, const std::vector<uint8_t>& Material,
                           std::array<uint8_t, PasswordCheckSize>& PwdCheck) {
    ready_ = false;
    const size_t keyLen = KeyLength(KeyMode);
    if (keyLen == 0 || Material.size() != KeyMaterialLength(KeyMode))
        return false;
    // Sets the MAC to use SHA-1 as its digest.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA1"), 0),
        OSSL_PARAM_construct_end()};
    // AES runs in ECB without padding because it only ever encrypts whole counter blocks. The HMAC
    // key is the second keyLen bytes of the material.
    const bool ok = EVP_EncryptInit_ex(state_->aes, EcbCipher(KeyMode), nullptr, Material.data(),
                                       nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(state_->aes, 0) == 1 &&
                    EVP_MAC_init(state_->hmac, Material.data() + keyLen, keyLen, params) == 1;
    // The password check is copied even when an OpenSSL call failed; the return value tells
    // whether the context can be used.
    std::copy_n(Material.data() + 2 * keyLen, PasswordCheckSize, PwdCheck.begin());
    // The counter and key stream restart, so stream left over from earlier keys is never used.
    counter_ = 0;
    keyLen_ = 0;
    keyPos_ = 0;
    ready_ = ok;
    return ok;
}

void TFCryptContext::RefillKeyStream(size_t Wanted) {
    // Makes enough blocks for Wanted, between 1 and 1024: Wanted 40 makes 3 blocks, or 48 bytes,
    // and the 8 bytes not yet used serve the next call.
    const size_t blocks =
        std::clamp<size_t>((Wanted + AesBlock - 1) / AesBlock, 1, KeyStreamBatch / AesBlock);
    uint8_t* ks = keyStream_.data();
    uint64_t counter = counter_; // a local: the stores below could alias the member
    for (size_t b = 0; b < blocks; ++b) {
        // The counter is incremented before use, so the first block after Start carries 1; the
        // upper 8 bytes stay zero.
        const uint64_t block[2] = {LittleEndian(++counter), 0};
        std::memcpy(ks + b * AesBlock, block, AesBlock);
    }
    counter_ = counter;
    int outLen = 0;
    // The counter blocks are encrypted in place into key stream; a failed or short output throws.
    if (EVP_EncryptUpdate(state_->aes, ks, &outLen, ks, static_cast<int>(blocks * AesBlock)) != 1 ||
        static_cast<size_t>(outLen) != blocks * AesBlock)
        throw std::runtime_error("AES encryption failed");
    keyLen_ = blocks * AesBlock;
    keyPos_ = 0;
}

void TFCryptContext::Crypt(uint8_t* Data, size_t Len) {
    CryptTo(Data, Data, Len);
}

// The position in the key stream carries over between calls, so data processed in pieces gives the
// same bytes as data processed in one call.
void TFCryptContext::CryptTo(const uint8_t* In, uint8_t* Out, size_t Len) {
    if (!ready_)
        throw std::logic_error("Cipher used before its keys were derived");
    while (Len > 0) {
        // Each refill is sized by the bytes still to do, up to one batch.
        if (keyPos_ == keyLen_)
            RefillKeyStream(Len);
        const size_t n = std::min(Len, keyLen_ - keyPos_);
        XorInto(In, Out, keyStream_.data() + keyPos_, n);
        keyPos_ += n;
        In += n;
        Out += n;
        Len -= n;
    }
}

// Data is added to the running HMAC until FinishAuth; an empty piece is skipped.
void TFCryptContext::Authenticate(const uint8_t* Data, size_t Len) {
    if (!ready_)
        throw std::logic_error("Cipher used before its keys were derived");
    if (Len > 0 && EVP_MAC_update(state_->hmac, Data, Len) != 1)
        throw std::runtime_error("HMAC-SHA1 failed");
}

std::array<uint8_t, AuthCodeSize> TFCryptContext::FinishAuth() {
    if (!ready_)
        throw std::logic_error("Cipher used before its keys were derived");
    // The buffer has the largest digest size OpenSSL can return; any length other than 20 is
    // rejected below.
    uint8_t digest[EVP_MAX_MD_SIZE];
    size_t len = 0;
    if (EVP_MAC_final(state_->hmac, digest, &len, sizeof digest) != 1 || len != Sha1Size)
        throw std::runtime_error("HMAC-SHA1 failed");
    // After the final value, the context needs Init or Start again before any further use.
    ready_ = false;
    std::array<uint8_t, AuthCodeSize> code{};
    // Only the first AuthCodeSize bytes of the digest form the code.
    std::copy_n(digest, AuthCodeSize, code.begin());
    return code;
}

} // namespace tx
