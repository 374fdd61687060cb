/*
 * Encodes and decodes the fixed little-endian zip records. Each parser checks a signature and
 * reads fields at fixed offsets, so the caller must supply the full fixed size (kLocalSize,
 * kCentralSize, kEndSize and so on). ParseExtra then replaces saturated 32-bit sizes and offsets
 * with Zip64 values and collects AES, Unicode path and encrypted-name fields. The writers assemble
 * records with Put16/32/64 and build extra fields through ExtraField, putting Zip64 values in the
 * order the parser reads them.
 */
#include "formats/zip/ZipRecords.h"

#include <zlib.h>

namespace tx::ZipFormat {

uint16_t Get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint64_t Get64(const unsigned char* p) {
    // The low word comes first: bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001.
    return Get32(p) | (uint64_t{Get32(p + 4)} << 32);
}

void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

void Patch32(std::string& out, size_t pos, uint32_t v) {
    // pos + 4 must not exceed out.size(), because nothing is appended.
    for (int i = 0; i < 4; ++i)
        out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::optional<EntryRecord> ParseLocal(const unsigned char* p) {
    if (Get32(p) != kLocalSig)
        return std::nullopt;
    EntryRecord r;
    r.version = Get16(p + 4);
    r.flags = Get16(p + 6);
    r.method = Get16(p + 8);
    r.dosTime = Get32(p + 10);
    r.crc = Get32(p + 14);
    r.csize = Get32(p + 18);
    r.usize = Get32(p + 22);
    r.nameLength = Get16(p + 26);
    r.extraLength = Get16(p + 28);
    return r;
}

std::optional<EntryRecord> ParseCentral(const unsigned char* p) {
    if (Get32(p) != kCentralSig)
        return std::nullopt;
    EntryRecord r;
    r.madeBy = Get16(p + 4);
    r.version = Get16(p + 6);
    r.flags = Get16(p + 8);
    r.method = Get16(p + 10);
    r.dosTime = Get32(p + 12);
    r.crc = Get32(p + 16);
    r.csize = Get32(p + 20);
    r.usize = Get32(p + 24);
    r.nameLength = Get16(p + 28);
    r.extraLength = Get16(p + 30);
    r.commentLength = Get16(p + 32);
    r.diskStart = Get16(p + 34);
    r.internalAttr = Get16(p + 36);
    r.externalAttr = Get32(p + 38);
    r.offset = Get32(p + 42);
    return r;
}

namespace {

// Zip64 values come in a fixed order, each only when its 32-bit field is saturated.
void ApplyZip64(const unsigned char* p, size_t len, EntryRecord& rec, bool central) {
    size_t pos = 0;
    auto take = [&](uint64_t& field) {
        // A field that is not saturated consumes no data, so a central header with only csize at
        // 0xFFFFFFFF reads csize from the first 8 bytes. When the data runs out, the field stays
        // 0xFFFFFFFF.
        if (field != kMax32 || pos + 8 > len)
            return;
        field = Get64(p + pos);
        pos += 8;
    };
    take(rec.usize);
    take(rec.csize);
    if (central)
        take(rec.offset);
}

void ApplyAes(const unsigned char* p, size_t len, ExtraInfo& info) {
    // The seven data bytes are the version, two vendor bytes and one strength byte, then the real
    // method at offset 5.
    if (len < 7)
        return;
    info.hasAes = true;
    info.aesVersion = Get16(p);
    info.aesVendor = Get16(p + 2);
    info.aesStrength = p[4];
    info.aesMethod = Get16(p + 5);
}

// Version 1, CRC-32 of the stored name, the name in UTF-8.
void ApplyUnicodePath(const unsigned char* p, size_t len, std::string_view storedName,
                      ExtraInfo& info) {
    if (len < 5 || p[0] != 1)
        return;
    auto crc = crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                     static_cast<uInt>(storedName.size()));
    // A CRC that does not match the stored bytes means the field describes some other name, so
    // unicodeName stays empty.
    if (Get32(p + 1) == crc)
        info.unicodeName.assign(reinterpret_cast<const char*>(p + 5), len - 5);
}

} // namespace

ExtraInfo ParseExtra(std::string_view extra, EntryRecord& rec, bool central,
                     std::string_view storedName) {
    ExtraInfo info;
    auto base = reinterpret_cast<const unsigned char*>(extra.data());
    size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        uint16_t tag = Get16(base + pos);
        size_t len = Get16(base + pos + 2);
        const unsigned char* data = base + pos + 4;
        // data is only used after this check; a truncated field stops the walk and keeps what was
        // gathered so far.
        if (pos + 4 + len > extra.size())
            break;
        if (tag == kTagZip64) {
            ApplyZip64(data, len, rec, central);
        } else if (tag == kTagAes) {
            ApplyAes(data, len, info);
        } else if (tag == kTagUnicodePath) {
            ApplyUnicodePath(data, len, storedName, info);
        } else if (tag == kTagEncName) {
            info.hasEncName = true;
            info.encName.assign(reinterpret_cast<const char*>(data), len);
        }
        // Unknown tags are skipped by their length, and a repeated AES or encrypted-name field
        // overwrites the earlier one.
        pos += 4 + len;
    }
    return info;
}

std::optional<EndInfo> ParseEnd(const unsigned char* p) {
    if (Get32(p) != kEndSig)
        return std::nullopt;
    EndInfo e;
    e.thisDisk = Get16(p + 4);
    e.dirDisk = Get16(p + 6);
    e.entriesOnDisk = Get16(p + 8);
    e.entries = Get16(p + 10);
    e.dirSize = Get32(p + 12);
    e.dirOffset = Get32(p + 16);
    e.commentLength = Get16(p + 20);
    // A saturated value here means the real ones live in the Zip64 end record.
    e.zip64 = e.dirOffset == kMax32 || e.dirSize == kMax32 || e.entries == kMax16;
    return e;
}

bool ParseLocator(const unsigned char* p, EndInfo& end) {
    if (Get32(p) != kZip64LocatorSig)
        return false;
    // The four bytes at offset 4 are not kept.
    end.zip64EndOffset = Get64(p + 8);
    end.totalDisks = Get32(p + 16);
    return true;
}

bool ParseZip64End(const unsigned char* p, EndInfo& end) {
    if (Get32(p) != kZip64EndSig)
        return false;
    end.thisDisk = Get32(p + 16);
    end.dirDisk = Get32(p + 20) & 0xFFFF;
    end.entriesOnDisk = Get64(p + 24);
    end.entries = Get64(p + 32);
    end.dirSize = Get64(p + 40);
    end.dirOffset = Get64(p + 48);
    return true;
}

std::string LocalHeaderBytes(const EntryRecord& rec, std::string_view name, std::string_view extra,
                             bool zip64Sizes) {
    std::string out;
    out.reserve(kLocalSize + name.size() + extra.size());
    Put32(out, kLocalSig);
    Put16(out, rec.version);
    Put16(out, rec.flags);
    Put16(out, rec.method);
    Put32(out, rec.dosTime);
    Put32(out, rec.crc);
    // With zip64Sizes both sizes read as saturated, so a reader takes them from LocalZip64Field in
    // extra, which holds usize then csize as ApplyZip64 expects.
    Put32(out, zip64Sizes ? kMax32 : static_cast<uint32_t>(rec.csize));
    Put32(out, zip64Sizes ? kMax32 : static_cast<uint32_t>(rec.usize));
    // The name and extra lengths are cut to 16 bits, so callers must keep each below 65536.
    Put16(out, static_cast<uint16_t>(name.size()));
    Put16(out, static_cast<uint16_t>(extra.size()));
    out += name;
    out += extra;
    return out;
}

std::string LocalZip64Field(uint64_t usize, uint64_t csize) {
    std::string data;
    Put64(data, usize);
    Put64(data, csize);
    return ExtraField(kTagZip64, data);
}

std::string CentralHeaderBytes(const EntryRecord& rec, std::string_view name,
                               std::string_view extraTail, bool zip64Field) {
    std::string zip64;
    // A value of exactly 0xFFFFFFFF also goes to the Zip64 field, since in the header it would
    // read as saturated.
    auto fit = [&zip64](uint64_t v) -> uint32_t {
        if (v < kMax32)
            return static_cast<uint32_t>(v);
        Put64(zip64, v);
        return kMax32;
    };
    // These calls must stay in this order to match ApplyZip64. For example, usize 5 GiB, csize 3
    // GiB and a small offset put only usize, 8 bytes, into the Zip64 field.
    uint32_t usize = fit(rec.usize);
    uint32_t csize = fit(rec.csize);
    uint32_t offset = fit(rec.offset);
    // zip64Field forces the field even when it is empty (tag 0x0001, length 0). The comment length
    // written below is always 0.
    std::string extra = zip64.empty() && !zip64Field ? std::string() : ExtraField(kTagZip64, zip64);
    extra += extraTail;
    std::string out;
    out.reserve(kCentralSize + name.size() + extra.size());
    Put32(out, kCentralSig);
    Put16(out, rec.madeBy);
    Put16(out, rec.version);
    Put16(out, rec.flags);
    Put16(out, rec.method);
    Put32(out, rec.dosTime);
    Put32(out, rec.crc);
    Put32(out, csize);
    Put32(out, usize);
    Put16(out, static_cast<uint16_t>(name.size()));
    Put16(out, static_cast<uint16_t>(extra.size()));
    Put16(out, 0);
    Put16(out, rec.diskStart);
    Put16(out, rec.internalAttr);
    Put32(out, rec.externalAttr);
    Put32(out, offset);
    out += name;
    out += extra;
    return out;
}

std::string AesField(uint16_t version, uint8_t strength, uint16_t method) {
    std::string data;
    Put16(data, version);
    data += "AE";
    data += static_cast<char>(strength);
    Put16(data, method);
    return ExtraField(kTagAes, data);
}

std::string UnicodePathField(std::string_view storedName, std::string_view utf8Name) {
    // This is the layout ApplyUnicodePath checks: version 1, the CRC-32 of the stored bytes, then
    // the UTF-8 name.
    std::string data(1, '\x01');
    Put32(data, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                                            static_cast<uInt>(storedName.size()))));
    data += utf8Name;
    return ExtraField(kTagUnicodePath, data);
}

std::string ExtraField(uint16_t tag, std::string_view data) {
    std::string out;
    Put16(out, tag);
    Put16(out, static_cast<uint16_t>(data.size()));
    out += data;
    return out;
}

bool EndNeedsZip64(const EndInfo& e) {
    // A value equal to the 16- or 32-bit maximum also needs Zip64, because readers treat it as
    // saturated.
    return e.zip64 || e.dirOffset >= kMax32 || e.dirSize >= kMax32 || e.entries >= kMax16 ||
           e.entriesOnDisk >= kMax16 || e.thisDisk >= kMax16 || e.dirDisk >= kMax16;
}

namespace {

std::string Zip64End(const EndInfo& e) {
    std::string out;
    Put32(out, kZip64EndSig);
    // The size field counts the record after its first 12 bytes (the signature and this field): 56
    // - 12 = 44.
    Put64(out, kZip64EndSize - 12);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, e.thisDisk);
    Put32(out, e.dirDisk);
    Put64(out, e.entriesOnDisk);
    Put64(out, e.entries);
    Put64(out, e.dirSize);
    Put64(out, e.dirOffset);
    // The locator follows directly. e.zip64EndOffset must already hold where this record starts,
    // and the disk count written is thisDisk + 1.
    Put32(out, kZip64LocatorSig);
    Put32(out, e.thisDisk);
    Put64(out, e.zip64EndOffset);
    Put32(out, e.thisDisk + 1);
    return out;
}

uint16_t Clamp16(uint64_t v) {
    // For example, 70000 entries become 0xFFFF here, and the real count sits in the Zip64 end
    // record.
    return v >= kMax16 ? kMax16 : static_cast<uint16_t>(v);
}
uint32_t Clamp32(uint64_t v) {
    return v >= kMax32 ? kMax32 : static_cast<uint32_t>(v);
}

} // namespace

std::string EndRecordsBytes(const EndInfo& e) {
    bool zip64 = EndNeedsZip64(e);
    std::string out = zip64 ? Zip64End(e) : std::string();
    Put32(out, kEndSig);
    Put16(out, Clamp16(e.thisDisk));
    Put16(out, Clamp16(e.dirDisk));
    Put16(out, Clamp16(e.entriesOnDisk));
    Put16(out, Clamp16(e.entries));
    Put32(out, Clamp32(e.dirSize));
    // When Zip64 records come first, the offset is always saturated so readers use the Zip64
    // value, even if it would fit.
    Put32(out, zip64 ? kMax32 : Clamp32(e.dirOffset));
    Put16(out, 0);
    return out;
}

} // namespace tx::ZipFormat
