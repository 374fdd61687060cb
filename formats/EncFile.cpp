// The header of an encrypted copy (".enc") and the whole-file operations on it.

#include "formats/AesLib.h"

#include <exception>

namespace tx {

namespace {

constexpr uint8_t Magic[3] = {'Q', 'Z', 'E'};
constexpr size_t ShortHeaderSize = 4;
constexpr uint8_t FlagExtended = 0x01;
// Byte 3 must match FlagPattern in these bits; bit 0 marks the extended header and bits 3 and 4
// hold the key mode.
constexpr uint8_t FlagPatternMask = 0xE6; // bits outside "extended" and the key mode
constexpr uint8_t FlagPattern = 0x42;

bool IsHeader(const uint8_t* b) {
    return b[0] == Magic[0] && b[1] == Magic[1] && b[2] == Magic[2] &&
           (b[3] & FlagPatternMask) == FlagPattern;
}

} // namespace

bool ReadEncFileHeader(TStream& sSource, TEncFileHeader& Header) {
    Header = TEncFileHeader{};
    try {
        const int64_t start = sSource.Position();
        uint8_t b[EncFileHeaderSize];
        if (sSource.Read(b, ShortHeaderSize) != ShortHeaderSize)
            return false;
        // Data that does not start with the header is taken as having none: the position goes back
        // to the start and true is returned with Present false. Fewer than four bytes at all
        // returns false.
        if (!IsHeader(b)) {
            sSource.SetPosition(start);
            return true;
        }
        Header.Present = true;
        // Key mode 2, for example, is written as 0x53 in byte 3; shifted right by three and
        // masked, it gives 2 again.
        Header.KeyMode = (b[3] >> 3) & 3;
        if (!(b[3] & FlagExtended))
            return true;
        // The extended header is read again from its start; bytes 4-7 hold the time and 8-9 the
        // attributes, little-endian, and the position ends after it.
        sSource.SetPosition(start);
        if (sSource.Read(b, EncFileHeaderSize) != EncFileHeaderSize)
            return false;
        Header.Extended = true;
        Header.Time = static_cast<uint32_t>(b[4]) | static_cast<uint32_t>(b[5]) << 8 |
                      static_cast<uint32_t>(b[6]) << 16 | static_cast<uint32_t>(b[7]) << 24;
        Header.Attributes = static_cast<uint16_t>(b[8] | b[9] << 8);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteEncFileHeader(TStream& sDest, int KeyMode, uint32_t Time, uint16_t Attributes) {
    if (KeyMode < MinKeyMode || KeyMode > MaxKeyMode)
        return false;
    const uint8_t b[EncFileHeaderSize] = {
        Magic[0],
        Magic[1],
        Magic[2],
        static_cast<uint8_t>(FlagPattern | FlagExtended | KeyMode << 3),
        static_cast<uint8_t>(Time),
        static_cast<uint8_t>(Time >> 8),
        static_cast<uint8_t>(Time >> 16),
        static_cast<uint8_t>(Time >> 24),
        static_cast<uint8_t>(Attributes),
        static_cast<uint8_t>(Attributes >> 8)};
    try {
        return sDest.Write(b, sizeof b) == sizeof b;
    } catch (const std::exception&) {
        return false;
    }
}

TOpResult DecryptEncFile(TEncryption& Crypt, const TEncFileHeader& Header, TStream& sSource,
                         TStream* sDest, bool SpeedLimit, const TCancelCallback& Cancel) {
    // Key mode 0 leaves the mode already set on Crypt.
    if (Header.KeyMode != 0)
        Crypt.SetKeyMode(Header.KeyMode);
    int64_t length = 0;
    try {
        // The source must be positioned after the header, as ReadEncFileHeader leaves it;
        // everything from there to the end is decrypted.
        length = sSource.Size() - sSource.Position();
    } catch (const std::exception&) {
        return orError;
    }
    return Crypt.DecryptStreamPiped(sSource, sDest, length, SpeedLimit, Cancel);
}

TOpResult EncryptEncFile(TEncryption& Crypt, uint32_t Time, uint16_t Attributes, TStream& sSource,
                         TStream& sDest, bool SpeedLimit, const TCancelCallback& Cancel) {
    // The header carries Crypt's current key mode; when it cannot be written, nothing is
    // encrypted.
    if (!WriteEncFileHeader(sDest, Crypt.KeyMode(), Time, Attributes))
        return orError;
    return Crypt.EncryptStreamEx(sSource, sDest, SpeedLimit, Cancel);
}

} // namespace tx
