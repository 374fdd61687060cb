#pragma once
// The gzip frame of gzip copies (".gz") and encrypted gzip copies (".gze"): a standard
// RFC 1952 header whose extra field carries the exact 64-bit sizes (subfield 0x01 0x00)
// and, when encrypted, the key mode (subfield 'Q','Z'); the name in Windows-1252 (OS 0)
// or UTF-8 (OS 11); the raw deflate data (encrypted as one stream for ".gze"); CRC-32
// (0 when encrypted) and the size modulo 2^32.

#include "formats/Streams.h"

#include <cstdint>
#include <string>

namespace tx {

constexpr uint8_t gzFlagHCrc = 0x02;
constexpr uint8_t gzFlagExtra = 0x04;
constexpr uint8_t gzFlagName = 0x08;
constexpr uint8_t gzFlagComment = 0x10;
constexpr uint8_t gzFlagEncrypted = 0x20;
constexpr uint8_t gzOsAnsi = 0;
constexpr uint8_t gzOsUtf8 = 11;
// Position of the size subfield's two sizes, patched when the data is written.
constexpr int64_t gzSizesOffset = 16;
constexpr size_t gzTrailerSize = 8;
// The longest name or comment a reader accepts.
constexpr size_t gzMaxTextLength = 65536;

struct TGzHeaderInfo {
    std::string FileName;          // UTF-8
    uint32_t MTime = 0;            // Unix time; 0 = none
    uint64_t CompressedSize = 0;   // bytes between header and trailer
    uint64_t UncompressedSize = 0; // exact size of the data
    int KeyMode = -1;              // -1 not encrypted, 0 automatic, 1..3
    bool HasSizes = false;         // the size subfield was present
};

// Writes the header with zero sizes; keyMode -1 writes no key-mode subfield.
// 0, "Could not write to file" or "Low disk space" (transfer error codes).
uint32_t WriteGzHeader(TStream& dest, const std::string& fileName, int keyMode, uint32_t mtime);
// Writes CRC-32 and ISIZE at the end, then the two sizes into the size subfield;
// leaves the stream at its end. 0 or a transfer error code.
uint32_t WriteGzTrailer(TStream& dest, uint32_t crc, uint64_t uncompressed, uint64_t compressed);
// Reads the header from the stream's start and leaves it at the first data byte.
// 0, ekRead (4) for any read failure, ekHeader (8) for a wrong magic or a name without end.
uint32_t ReadGzHeader(TStream& source, TGzHeaderInfo& info);
// Reads the header of one member from the stream's position (a gzip file may hold several
// members one after the other) and leaves the stream at the member's data. The sizes are
// those of a size subfield, else 0. 0, ekRead or ekHeader.
uint32_t ReadGzMemberHeader(TStream& source, TGzHeaderInfo& info);

// Kinds of backup copies by extension (case-insensitive).
bool IsGzipCopyName(const std::string& name);          // ".gz"
bool IsEncryptedGzipCopyName(const std::string& name); // ".gze"
bool IsEncryptedCopyName(const std::string& name);     // ".enc"
bool IsZipName(const std::string& name);               // ".zip"

} // namespace tx
