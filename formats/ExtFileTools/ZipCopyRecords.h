#pragma once
// The records of a single-entry zip copy: local header, central directory header and
// end records (with the Zip64 forms), little-endian as the zip format lays them out.

#include <cstdint>
#include <string>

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
    // The UTF-8 name for an Info-ZIP Unicode Path extra field (0x7075) after the Zip64
    // field; empty for a plain ASCII name. Without it unzip 6.0 turns code page 437
    // names into Latin-1 bytes and garbles UTF-8 names of archives made on host 0.
    std::string UnicodeName;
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

// Sets the stored name (EncodeZipName), its flag and the Unicode Path name from a UTF-8
// name.
void SetZipCopyName(TZipCopyEntry& entry, const std::string& name);

std::string ZipCopyLocalHeader(const TZipCopyEntry& entry);
std::string ZipCopyCentralHeader(const TZipCopyEntry& entry);
// Zip64 end record and locator when the directory ends at 4 GiB or beyond, then the
// end of central directory record.
std::string ZipCopyEndRecords(uint64_t directoryOffset, uint64_t directorySize);

} // namespace tx
