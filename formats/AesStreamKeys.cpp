// Keys of streams derived ahead: fresh salts drawn for the next streams an object writes,
// and the salts of streams about to be read, each set derived in one batch.
#include "formats/AesLib.h"
#include "formats/Pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

namespace tx {

TStreamKey::~TStreamKey() {
    OPENSSL_cleanse(Material.data(), Material.size());
}

// Uses only the first SaltLength(KeyMode) bytes of each salt array, and pairs material[i] with
// Salts[i] by position.
std::vector<TStreamKey>
DeriveStreamKeys(std::string_view Password, int KeyMode,
                 const std::vector<std::array<uint8_t, MaxSaltLength>>& Salts) {
    const size_t saltLen = SaltLength(KeyMode);
    std::vector<std::string_view> views;
    for (const auto& salt : Salts)
        views.emplace_back(reinterpret_cast<const char*>(salt.data()), saltLen);
    std::vector<std::vector<uint8_t>> material =
        Pbkdf2HmacSha1Batch(Password, views, KeyIterations, KeyMaterialLength(KeyMode));
    std::vector<TStreamKey> keys(Salts.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].KeyMode = KeyMode;
        keys[i].Salt = Salts[i];
        keys[i].Material = std::move(material[i]);
    }
    return keys;
}

bool TEncryption::StartWriting(TStreamKey& Key, std::array<uint8_t, PasswordCheckSize>& PwdCheck) {
    // Drops keys drawn for another mode, so changing the key mode between streams never starts a
    // stream with a key of the wrong length.
    std::erase_if(FWriteKeys, [this](const TStreamKey& k) { return k.KeyMode != FMode; });
    if (FWriteKeys.empty()) {
        // Draws random salts; if RAND_bytes fails, it returns false before deriving anything.
        const size_t count = FDeriveAhead ? Pbkdf2BatchSize(KeyMaterialLength(FMode)) : 1;
        std::vector<std::array<uint8_t, MaxSaltLength>> salts(count);
        for (auto& salt : salts)
            if (RAND_bytes(salt.data(), static_cast<int>(SaltLength(FMode))) != 1)
                return false;
        FWriteKeys = DeriveStreamKeys(FPwd, FMode, salts);
    }
    // Takes the last key and removes it, so each drawn salt serves exactly one stream.
    Key = std::move(FWriteKeys.back());
    FWriteKeys.pop_back();
    return FCryptCtx.Start(FMode, Key.Material, PwdCheck);
}

std::vector<TStreamKey> TEncryption::DeriveKeys(std::vector<TStreamKey> Keys) const {
    for (int mode = MinKeyMode; mode <= MaxKeyMode; ++mode) {
        std::vector<std::array<uint8_t, MaxSaltLength>> salts;
        for (const TStreamKey& key : Keys)
            if (key.KeyMode == mode)
                salts.push_back(key.Salt);
        if (salts.empty())
            continue;
        std::vector<TStreamKey> derived = DeriveStreamKeys(FPwd, mode, salts);
        // The loop below walks Keys in the same order the salts were collected, so next stays in
        // step. Keys with modes outside 1..3 keep their Material.
        auto next = derived.begin();
        for (TStreamKey& key : Keys)
            if (key.KeyMode == mode)
                key.Material = std::move((next++)->Material);
    }
    return Keys;
}

bool TEncryption::StartReading(const uint8_t* Salt,
                               std::array<uint8_t, PasswordCheckSize>& PwdCheck) {
    const size_t saltLen = SaltLength(FMode);
    std::optional<TStreamKey> key = std::move(FReadKey);
    // Moving out of an optional leaves it engaged, so reset is needed to make a key derived ahead
    // serve only the next ReadHeader.
    FReadKey.reset();
    // On a mismatch in mode or salt, falls back to a full PBKDF2 derivation through Init.
    if (key && key->KeyMode == FMode && std::equal(Salt, Salt + saltLen, key->Salt.begin()))
        return FCryptCtx.Start(FMode, key->Material, PwdCheck);
    return FCryptCtx.Init(FPwd, FMode, Salt, saltLen, PwdCheck);
}

} // namespace tx
