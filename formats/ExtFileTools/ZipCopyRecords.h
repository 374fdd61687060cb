#pragma once
// The records of a single-entry zip copy: local header, central directory header and
// end records (with the Zip64 forms), little-endian as the zip format lays them out.

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

// Files above this size get Zip64 extra fields and version 45.
constexpr uint64_t kZipCopyZip64Threshold = 0xFF000000;
// Bit 7 marks a single-file zip copy for the restore program.
constexpr uint16_t zfSingleFileCopy = 0x0080;
constexpr uint16_t zfDeflated = 0x0002;
constexpr uint16_t zfUtf8Name = 0x0800;

struct TZipCopyEntry {
    std::string RawName; // in code page 437, or UTF-8 with Utf8Name
    bool Utf8Name = false;
    bool Zip64 = false;
    uint16_t Method = 0; // 0 stored, 8 deflated
    uint32_t DosTime = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t UncompressedSize = 0;
    uint32_t ExternalAttributes = 0;

    uint16_t Version() const { return Zip64 ? 45 : 20; }
    uint16_t Flags() const;
};

// The name as stored: code page 437 when every character lies below U+0100 and has a
// printable form there, else UTF-8 (utf8 set).
std::string ZipCopyEntryName(const std::string& name, bool& utf8);

std::vector<uint8_t> ZipCopyLocalHeader(const TZipCopyEntry& entry);
std::vector<uint8_t> ZipCopyCentralHeader(const TZipCopyEntry& entry);
// Zip64 end record and locator when the directory ends at 4 GiB or beyond, then the
// end of central directory record.
std::vector<uint8_t> ZipCopyEndRecords(uint64_t directoryOffset, uint64_t directorySize);

} // namespace tx
