#pragma once
// The fixed records of the zip format (little-endian) as plain structures, with
// bounds-checked parsing from bytes and serialisation to bytes. Shared by the archive
// reader and both archive writers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tx::ZipFormat {

constexpr uint32_t kLocalSig = 0x04034B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kZip64EndSig = 0x06064B50;
constexpr uint32_t kZip64LocatorSig = 0x07064B50;
constexpr uint32_t kSpanMarker = 0x08074B50;
constexpr uint16_t kHostUnix = 3; // "version made by" high byte: external attributes hold a mode

constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;

constexpr uint16_t kTagZip64 = 0x0001;
constexpr uint16_t kTagAes = 0x9901;
constexpr uint16_t kTagEncName = 0x9909;
constexpr uint16_t kTagUnicodePath = 0x7075;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kFlagZipCopy = 0x0080;
constexpr uint16_t kFlagEncName = 0x0100;
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kMethodAes = 99;

constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;

uint16_t Get16(const unsigned char* p);
uint32_t Get32(const unsigned char* p);
uint64_t Get64(const unsigned char* p);
void Put16(std::string& out, uint16_t v);
void Put32(std::string& out, uint32_t v);
void Put64(std::string& out, uint64_t v);
// Overwrites 4 bytes at pos (patching a header written earlier).
void Patch32(std::string& out, size_t pos, uint32_t v);

// The values a local or central header carries for one entry, sizes and offset already
// taken from the Zip64 field where one was given.
struct EntryRecord {
    uint16_t madeBy = 0;
    uint16_t version = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t dosTime = 0;
    uint32_t crc = 0;
    uint64_t csize = 0;
    uint64_t usize = 0;
    uint16_t diskStart = 0;
    uint16_t internalAttr = 0;
    uint32_t externalAttr = 0;
    uint64_t offset = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
};

// The 30-byte local header; name and extra field follow it. nullopt: wrong signature.
std::optional<EntryRecord> ParseLocal(const unsigned char* p);
// The 46-byte central header; nullopt: wrong signature.
std::optional<EntryRecord> ParseCentral(const unsigned char* p);

// What the extra fields of one header say. Fields that are absent keep their defaults.
struct ExtraInfo {
    bool hasAes = false;
    uint16_t aesVersion = 0;
    uint16_t aesVendor = 0;
    uint8_t aesStrength = 0;
    uint16_t aesMethod = 0;
    std::string encName; // the data of the encrypted-name field
    bool hasEncName = false;
    std::string unicodeName; // UTF-8 name of a Unicode path field that fits the stored name
};

// Walks the extra area; Zip64 values replace the 32-bit ones of rec that are 0xFFFFFFFF
// (the offset only when central is true). A Unicode path field counts only when its CRC
// matches storedName. A field whose length runs past the area ends the walk.
ExtraInfo ParseExtra(std::string_view extra, EntryRecord& rec, bool central,
                     std::string_view storedName = {});

// The end record (22 bytes), the Zip64 locator and the Zip64 end record, merged.
struct EndInfo {
    uint32_t thisDisk = 0;
    uint32_t dirDisk = 0;
    uint64_t entriesOnDisk = 0;
    uint64_t entries = 0;
    uint64_t dirSize = 0;
    uint64_t dirOffset = 0;
    uint16_t commentLength = 0;
    bool zip64 = false;          // the end record asks for the Zip64 records
    uint64_t zip64EndOffset = 0; // from the locator
    uint32_t totalDisks = 0;     // from the locator
};

std::optional<EndInfo> ParseEnd(const unsigned char* p);
bool ParseLocator(const unsigned char* p, EndInfo& end);
bool ParseZip64End(const unsigned char* p, EndInfo& end);

// Builds a local header with name and extra (the extra area given whole).
std::string LocalHeaderBytes(const EntryRecord& rec, std::string_view name, std::string_view extra,
                             bool zip64Sizes);
// The Zip64 field of a local header: both sizes (20 bytes).
std::string LocalZip64Field(uint64_t usize, uint64_t csize);
// Builds a central header; sizes and offset that do not fit in 32 bits go into a Zip64
// field placed before extraTail (with zip64Field even when none needs it).
std::string CentralHeaderBytes(const EntryRecord& rec, std::string_view name,
                               std::string_view extraTail, bool zip64Field = false);
// The AES field (11 bytes): AE-1 or AE-2, key strength 1..3, actual method.
std::string AesField(uint16_t version, uint8_t strength, uint16_t method);
// The Info-ZIP Unicode Path field: version 1, CRC-32 of the stored name, the UTF-8 name.
std::string UnicodePathField(std::string_view storedName, std::string_view utf8Name);
// Any field: tag, length and data.
std::string ExtraField(uint16_t tag, std::string_view data);

// The closing records: Zip64 end record and locator when needed, then the end record.
bool EndNeedsZip64(const EndInfo& e);
std::string EndRecordsBytes(const EndInfo& e);

} // namespace tx::ZipFormat
