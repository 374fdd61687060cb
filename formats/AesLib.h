#pragma once
// Password-based stream cipher used for every encrypted file of the suite: an encrypted
// stream is salt, 2-byte password check, AES-CTR ciphertext (little-endian counter) and the
// first 10 bytes of an HMAC-SHA1 over the ciphertext; keys come from PBKDF2-HMAC-SHA1 with
// 1000 iterations. The stream has no length field: a reader must know its total length.
//
// TCrypt keeps password, key mode and cipher context; TEncryption adds salts, progress and
// the whole-stream operations. One object serves one stream at a time: WriteHeader or
// ReadHeader starts a new stream, so an object can handle many streams one after another.
// A cipher object is lent to workers, never owned by them, and never used by two threads
// at once. The password and the work buffer are wiped when the object is destroyed.

#include "formats/CBFunctions.h"
#include "formats/Streams.h"
#include "platform/ManualResetEvent.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

enum TOpResult { orOk = 0, orError = 1, orUserBreak = 2 };

// Asked after each block of a whole-stream operation; true stops it with orUserBreak.
using TCancelCallback = std::function<bool()>;

// Key modes: 1 = AES-128 (8-byte salt), 2 = AES-192 (12), 3 = AES-256 (16).
constexpr int MinKeyMode = 1;
constexpr int MaxKeyMode = 3;
constexpr size_t MaxPasswordLength = 128;
constexpr size_t MaxSaltLength = 16;
constexpr size_t PasswordCheckSize = 2;
constexpr size_t AuthCodeSize = 10;
constexpr unsigned KeyIterations = 1000; // of PBKDF2

size_t KeyLength(int KeyMode);  // 16, 24 or 32 bytes; 0 for an invalid mode
size_t SaltLength(int KeyMode); // 8, 12 or 16 bytes; 0 for an invalid mode
// What PBKDF2 derives for a stream: AES key, HMAC key and password check.
size_t KeyMaterialLength(int KeyMode);

// The salt of a stream and the key material derived from it for a key mode; the material
// is wiped when the object goes.
struct TStreamKey {
    TStreamKey() = default;
    ~TStreamKey();
    TStreamKey(TStreamKey&&) = default;
    TStreamKey& operator=(TStreamKey&&) = default;

    int KeyMode = 0;
    std::array<uint8_t, MaxSaltLength> Salt{};
    std::vector<uint8_t> Material;
};

// The keys of streams with the given salts (each SaltLength(KeyMode) bytes), derived in
// one batch.
std::vector<TStreamKey>
DeriveStreamKeys(std::string_view Password, int KeyMode,
                 const std::vector<std::array<uint8_t, MaxSaltLength>>& Salts);

// PBKDF2 (RFC 2898) with HMAC-SHA1; empty when the library fails.
std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view Password, std::string_view Salt,
                                    unsigned Iterations, size_t Length);

namespace Internal {
struct TCipherState; // OpenSSL contexts of one stream
} // namespace Internal

// The state of one stream: counter block, key stream produced in batches, position in it,
// AES key schedule and HMAC-SHA1 state.
class TFCryptContext {
public:
    TFCryptContext();
    ~TFCryptContext();
    TFCryptContext(const TFCryptContext&) = delete;
    TFCryptContext& operator=(const TFCryptContext&) = delete;

    // Derives the keys from password and salt and starts a new stream. Fails (false) for a
    // password longer than 128 bytes, an invalid mode or a salt of the wrong length; on
    // success PwdCheck holds the 2-byte password check.
    bool Init(std::string_view Password, int KeyMode, const uint8_t* Salt, size_t SaltLen,
              std::array<uint8_t, PasswordCheckSize>& PwdCheck);
    // The same from key material derived already (KeyMaterialLength(KeyMode) bytes).
    bool Start(int KeyMode, const std::vector<uint8_t>& Material,
               std::array<uint8_t, PasswordCheckSize>& PwdCheck);
    // Counter-mode XOR of Len bytes in place; the key-stream position carries over.
    // Crypt, CryptTo, Authenticate and FinishAuth throw std::logic_error before a
    // successful Init. The cipher and the HMAC keep separate states: one thread may run
    // Authenticate while another runs Crypt or CryptTo.
    void Crypt(uint8_t* Data, size_t Len);
    // The same from In into Out (Out may be In).
    void CryptTo(const uint8_t* In, uint8_t* Out, size_t Len);
    void Authenticate(const uint8_t* Data, size_t Len);
    // The first 10 bytes of the HMAC of everything authenticated since Init.
    std::array<uint8_t, AuthCodeSize> FinishAuth();

private:
    // Produces the key stream for at least Wanted bytes (up to one batch) from the next
    // counter values.
    void RefillKeyStream(size_t Wanted);

    std::unique_ptr<Internal::TCipherState> state_;
    bool ready_ = false;
    uint64_t counter_ = 0;
    std::vector<uint8_t> keyStream_;
    size_t keyLen_ = 0;
    size_t keyPos_ = 0;
};

class TCrypt {
public:
    // Keeps the first 128 bytes of Password (bytes in the ANSI code page), a work buffer of
    // ABufSize bytes (at least 1) and the key mode (see SetKeyMode).
    TCrypt(std::string_view Password, int AMode, size_t ABufSize);
    virtual ~TCrypt();
    TCrypt(const TCrypt&) = delete;
    TCrypt& operator=(const TCrypt&) = delete;

    size_t GetHeaderSize() const { return SaltLength(FMode) + PasswordCheckSize; }
    static size_t GetTrailerSize() { return AuthCodeSize; }

    int KeyMode() const { return FMode; }
    // 1..3 is taken as it is; any other value (0 = automatic) chooses the mode from the
    // password length (below 32 bytes 1, below 48 bytes 2, else 3) and clears FixedKey.
    void SetKeyMode(int AMode);
    bool FixedKey() const { return FFixedKey; }

    // The pause event, not owned: every block of a whole-stream operation first waits until
    // it is set. nullptr (the default) means no pausing.
    TManualResetEvent* Event() const { return FEvent; }
    void SetEvent(TManualResetEvent* AEvent) { FEvent = AEvent; }

protected:
    int FMode = MinKeyMode;
    bool FFixedKey = true;
    TFCryptContext FCryptCtx;
    std::string FPwd;
    size_t CBufSize;
    std::vector<uint8_t> CBuffer;
    TManualResetEvent* FEvent = nullptr;
};

class TEncryption : public TCrypt {
public:
    TEncryption(std::string_view Password, int AMode, size_t ABufSize);
    // A cipher of the same password, key mode and buffer size, for another thread.
    std::unique_ptr<TEncryption> Copy() const {
        return std::make_unique<TEncryption>(FPwd, FMode, CBufSize);
    }

    // Draws a fresh salt, derives the keys and writes salt and password check.
    // False when writing failed.
    bool WriteHeader(TStream& sDest);
    // With On, the salts and keys of the next streams this object writes are drawn and
    // derived in batches that fill the processor's vector lanes (a batch costs little more
    // than one key); each salt is still fresh and used once. For objects that write many
    // streams.
    void SetDeriveAhead(bool On) { FDeriveAhead = On; }
    // The keys of streams with these salts and key modes, each mode's in one batch (the
    // Material of each is filled in).
    std::vector<TStreamKey> DeriveKeys(std::vector<TStreamKey> Keys) const;
    // A key derived ahead for the next stream to be read: ReadHeader takes it when mode
    // and salt match, and derives its own otherwise.
    void UseReadKey(TStreamKey Key) { FReadKey = std::move(Key); }
    // Encrypts in place and authenticates the ciphertext; any length, in any pieces.
    void EncryptBlock(uint8_t* Buffer, size_t BLen);
    // Writes the 10-byte authentication code; false when writing failed.
    bool WriteTrailer(TStream& sDest);

    // Reads the salt, derives the keys and compares the password check. False for a wrong
    // password or a failed or short read.
    bool ReadHeader(TStream& sSource);
    // Authenticates the ciphertext, then decrypts it in place.
    void DecryptBlock(uint8_t* Buffer, size_t BLen);
    // Reads the 10-byte code and compares; false on a mismatch or a failed or short read.
    bool ReadTrailer(TStream& sSource);

    // Encrypts sSource from its position to its end into sDest as one encrypted stream.
    // Read or write errors give orError, Cancel answering true orUserBreak (then no trailer
    // is written); a partly written output stays as written.
    TOpResult EncryptStreamEx(TStream& sSource, TStream& sDest, bool SpeedLimit,
                              const TCancelCallback& CancelEncryption = {});
    bool EncryptStream(TStream& sSource, TStream& sDest, bool SpeedLimit);

    // Decrypts the encrypted stream of SLength bytes (header, ciphertext and trailer) that
    // starts at the position of sSource. Without sDest the data is only authenticated.
    // A wrong password, damaged or truncated data give orError; the decrypted data has then
    // been written already as far as it was read.
    TOpResult DecryptStreamEx(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit,
                              const TCancelCallback& CancelDecryption = {});
    bool DecryptStream(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit);
    // DecryptStreamEx for long streams: a second thread reads and authenticates the
    // ciphertext while this one decrypts and writes it. Short streams stay on this thread.
    TOpResult DecryptStreamPiped(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit,
                                 const TCancelCallback& CancelDecryption = {});

    const TFileProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TFileProgressEvent AHandler) { FOnProgress = std::move(AHandler); }

private:
    void WaitIfPaused() const;
    void Progress(TFileAction AAction, int64_t ACount, bool SpeedLimit) const;
    // Starts a stream to be written: FCryptCtx gets the next key, Key its salt.
    bool StartWriting(TStreamKey& Key, std::array<uint8_t, PasswordCheckSize>& PwdCheck);
    // Starts a stream to be read with Salt, from a key derived ahead when there is one.
    bool StartReading(const uint8_t* Salt, std::array<uint8_t, PasswordCheckSize>& PwdCheck);

    TFileProgressEvent FOnProgress;
    bool FDeriveAhead = false;
    std::vector<TStreamKey> FWriteKeys; // drawn ahead, for no other use than writing
    std::optional<TStreamKey> FReadKey; // for the salt of the next stream read
};

// The encrypted copy of a file (".enc"): the header below, then one encrypted stream up to
// the end of the file. Header: 'Q','Z','E', flags 0x43 + 8 * key mode, the source's
// last-write time (Unix seconds, u32 LE) and its attributes (u16 LE). Old copies may carry
// only the first 4 bytes, or no header at all (a bare encrypted stream).
constexpr size_t EncFileHeaderSize = 10;

struct TEncFileHeader {
    bool Present = false;    // the 'Q','Z','E' header was found
    bool Extended = false;   // it carried time and attributes
    int KeyMode = 0;         // 0: the header names no mode, the caller's stays
    uint32_t Time = 0;       // 0: none
    uint16_t Attributes = 0; // valid when Extended
};

// Reads the header at the position of sSource (normally 0) and leaves the position at the
// first byte of the encrypted stream (back at the start when there is no header).
// False when the first 4 bytes (or the 10 of an extended header) cannot be read.
bool ReadEncFileHeader(TStream& sSource, TEncFileHeader& Header);
// Writes an extended header; false when writing failed or KeyMode is not 1..3.
bool WriteEncFileHeader(TStream& sDest, int KeyMode, uint32_t Time, uint16_t Attributes);

// Sets the header's key mode on the cipher (when it names one) and decrypts from the
// position of sSource to its end.
TOpResult DecryptEncFile(TEncryption& Crypt, const TEncFileHeader& Header, TStream& sSource,
                         TStream* sDest, bool SpeedLimit, const TCancelCallback& Cancel = {});
// Writes the extended header with the cipher's key mode, then encrypts sSource from its
// position to its end.
TOpResult EncryptEncFile(TEncryption& Crypt, uint32_t Time, uint16_t Attributes, TStream& sSource,
                         TStream& sDest, bool SpeedLimit, const TCancelCallback& Cancel = {});

} // namespace tx
