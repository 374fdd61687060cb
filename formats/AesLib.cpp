/*
 * Runs whole encrypted streams through the cipher objects. A stream is written as header (salt and
 * password check), ciphered blocks, then trailer (the authentication code), and it is read back in
 * the same order. WriteHeader or ReadHeader must come first because it starts FCryptCtx. Every
 * block between them feeds the one HMAC that FinishAuth closes in the trailer step.
 * EncryptStreamEx reads until its source runs short, while DecryptStreamEx counts down a known
 * length.
 */
#include "formats/AesLib.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <exception>

namespace tx {

namespace {

constexpr size_t ShortPasswordLimit = 32;  // shorter passwords get key mode 1
constexpr size_t MediumPasswordLimit = 48; // shorter ones mode 2, longer ones mode 3
// Large blocks are ciphered and authenticated in slices that stay in the CPU cache
// between the two passes.
constexpr size_t CacheSlice = 16 * 1024;

// Turns a short write or a thrown std::exception into false, so callers need only one check.
bool WriteAll(TStream& sDest, const void* Data, size_t Len) {
    try {
        return sDest.Write(Data, Len) == Len;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadAll(TStream& sSource, void* Data, size_t Len) {
    try {
        return sSource.Read(Data, Len) == Len;
    } catch (const std::exception&) {
        return false;
    }
}

// The ciphertext is authenticated: after ciphering when encrypting, before when decrypting.
void CipherInSlices(TFCryptContext& Ctx, uint8_t* Buffer, size_t BLen, bool Encrypting) {
    // For example, BLen 40000 gives slices of 16384, 16384 and 7232 bytes. Each slice is ciphered
    // and authenticated while it is still in cache.
    for (size_t pos = 0; pos < BLen; pos += CacheSlice) {
        const size_t n = std::min(CacheSlice, BLen - pos);
        // Decryption must authenticate before Crypt, because Crypt overwrites the buffer in place
        // and the HMAC has to cover ciphertext.
        if (!Encrypting)
            Ctx.Authenticate(Buffer + pos, n);
        Ctx.Crypt(Buffer + pos, n);
        if (Encrypting)
            Ctx.Authenticate(Buffer + pos, n);
    }
}

} // namespace

// The password is cut to MaxPasswordLength before SetKeyMode measures it. The buffer has at least
// 1 byte, so with ABufSize 0 the read loops still move forward one byte at a time.
TCrypt::TCrypt(std::string_view Password, int AMode, size_t ABufSize)
    : FPwd(Password.substr(0, MaxPasswordLength)), CBufSize(std::max<size_t>(ABufSize, 1)),
      CBuffer(CBufSize) {
    SetKeyMode(AMode);
    FFixedKey = true;
    FEvent = nullptr;
}

// OPENSSL_cleanse wipes the password and the last block left in the work buffer, plaintext or
// ciphertext.
TCrypt::~TCrypt() {
    OPENSSL_cleanse(FPwd.data(), FPwd.size());
    OPENSSL_cleanse(CBuffer.data(), CBuffer.size());
}

void TCrypt::SetKeyMode(int AMode) {
    if (AMode >= MinKeyMode && AMode <= MaxKeyMode) {
        FMode = AMode;
        return;
    }
    // Examples of the automatic choice: a 20-byte password gives mode 1, 40 bytes gives 2 (at
    // least 32, below 48), and 100 bytes gives 3.
    FFixedKey = false;
    if (FPwd.size() < ShortPasswordLimit)
        FMode = 1;
    else if (FPwd.size() < MediumPasswordLimit)
        FMode = 2;
    else
        FMode = 3;
}

TEncryption::TEncryption(std::string_view Password, int AMode, size_t ABufSize)
    : TCrypt(Password, AMode, ABufSize) {}

bool TEncryption::WriteHeader(TStream& sDest) {
    // Sized for the largest salt, but only saltLen + 2 bytes are written: 10 for mode 1, 18 for
    // mode 3.
    uint8_t header[MaxSaltLength + PasswordCheckSize];
    const size_t saltLen = SaltLength(FMode);
    std::array<uint8_t, PasswordCheckSize> check{};
    TStreamKey key;
    // Draws the salt and starts FCryptCtx; this must happen before any EncryptBlock of the stream.
    if (!StartWriting(key, check))
        return false;
    std::copy_n(key.Salt.begin(), saltLen, header);
    std::copy(check.begin(), check.end(), header + saltLen);
    return WriteAll(sDest, header, saltLen + PasswordCheckSize);
}

void TEncryption::EncryptBlock(uint8_t* Buffer, size_t BLen) {
    CipherInSlices(FCryptCtx, Buffer, BLen, true);
}

bool TEncryption::WriteTrailer(TStream& sDest) {
    // Closes the HMAC over every ciphertext byte since the header, so it is called once, after the
    // last block.
    const std::array<uint8_t, AuthCodeSize> code = FCryptCtx.FinishAuth();
    return WriteAll(sDest, code.data(), code.size());
}

bool TEncryption::ReadHeader(TStream& sSource) {
    uint8_t salt[MaxSaltLength];
    const size_t saltLen = SaltLength(FMode);
    std::array<uint8_t, PasswordCheckSize> expected{};
    std::array<uint8_t, PasswordCheckSize> stored{};
    // Reads the salt, derives keys from it, then reads the stored check and compares it in
    // constant time. The first failure stops the chain.
    return ReadAll(sSource, salt, saltLen) && StartReading(salt, expected) &&
           ReadAll(sSource, stored.data(), stored.size()) &&
           CRYPTO_memcmp(expected.data(), stored.data(), stored.size()) == 0;
}

void TEncryption::DecryptBlock(uint8_t* Buffer, size_t BLen) {
    CipherInSlices(FCryptCtx, Buffer, BLen, false);
}

bool TEncryption::ReadTrailer(TStream& sSource) {
    // Since DecryptBlock authenticates before deciphering, this code already covers all the
    // ciphertext read.
    const std::array<uint8_t, AuthCodeSize> expected = FCryptCtx.FinishAuth();
    std::array<uint8_t, AuthCodeSize> stored{};
    return ReadAll(sSource, stored.data(), stored.size()) &&
           CRYPTO_memcmp(expected.data(), stored.data(), stored.size()) == 0;
}

void TEncryption::WaitIfPaused() const {
    if (FEvent)
        FEvent->Wait();
}

void TEncryption::Progress(TFileAction AAction, int64_t ACount, bool SpeedLimit) const {
    if (FOnProgress)
        FOnProgress(AAction, ACount, SpeedLimit);
}

TOpResult TEncryption::EncryptStreamEx(TStream& sSource, TStream& sDest, bool SpeedLimit,
                                       const TCancelCallback& CancelEncryption) {
    try {
        if (!WriteHeader(sDest))
            return orError;
        int64_t done = 0;
        // A read shorter than CBufSize ends the loop. A source of exactly 2 * CBufSize bytes takes
        // a third, empty pass that ciphers and writes 0 bytes.
        for (;;) {
            WaitIfPaused();
            const size_t n = sSource.Read(CBuffer.data(), CBufSize);
            done += static_cast<int64_t>(n);
            Progress(acEncrypt, done, SpeedLimit);
            EncryptBlock(CBuffer.data(), n);
            if (sDest.Write(CBuffer.data(), n) != n)
                return orError;
            // Checked after the block is written, so the output holds whole blocks. Returning here
            // writes no trailer.
            if (CancelEncryption && CancelEncryption())
                return orUserBreak;
            if (n < CBufSize)
                break;
        }
        return WriteTrailer(sDest) ? orOk : orError;
    } catch (const std::exception&) {
        return orError;
    }
}

bool TEncryption::EncryptStream(TStream& sSource, TStream& sDest, bool SpeedLimit) {
    return EncryptStreamEx(sSource, sDest, SpeedLimit) == orOk;
}

TOpResult TEncryption::DecryptStreamEx(TStream& sSource, TStream* sDest, int64_t SLength,
                                       bool SpeedLimit, const TCancelCallback& CancelDecryption) {
    // Mode 1 gives 8 + 2 + 10 = 20 bytes. A shorter SLength cannot hold header and trailer and is
    // rejected before any read.
    const int64_t overhead = static_cast<int64_t>(GetHeaderSize() + GetTrailerSize());
    if (SLength < overhead)
        return orError;
    try {
        if (!ReadHeader(sSource))
            return orError;
        // For example, SLength 1000 in mode 3 leaves 1000 - 28 = 972 ciphertext bytes.
        int64_t remaining = SLength - overhead;
        int64_t done = 0;
        // do-while makes one pass even for an empty payload, reading and ciphering 0 bytes.
        do {
            WaitIfPaused();
            const size_t n = static_cast<size_t>(std::min<int64_t>(remaining, CBufSize));
            // The length is known, so a short read here means truncated data.
            if (sSource.Read(CBuffer.data(), n) != n)
                return orError;
            done += static_cast<int64_t>(n);
            Progress(acDecrypt, done, SpeedLimit);
            DecryptBlock(CBuffer.data(), n);
            // Without sDest the plaintext is dropped, but the ciphertext was still authenticated.
            if (sDest && sDest->Write(CBuffer.data(), n) != n)
                return orError;
            remaining -= static_cast<int64_t>(n);
            if (CancelDecryption && CancelDecryption())
                return orUserBreak;
        } while (remaining > 0);
        return ReadTrailer(sSource) ? orOk : orError;
    } catch (const std::exception&) {
        return orError;
    }
}

// Both orError and orUserBreak give false.
bool TEncryption::DecryptStream(TStream& sSource, TStream* sDest, int64_t SLength,
                                bool SpeedLimit) {
    return DecryptStreamEx(sSource, sDest, SLength, SpeedLimit) == orOk;
}

} // namespace tx
