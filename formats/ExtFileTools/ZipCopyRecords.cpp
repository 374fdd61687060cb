#include "formats/ExtFileTools/ZipCopyRecords.h"

#include "formats/zip/ZipNames.h"

#include <zlib.h>

namespace tx {

namespace {

constexpr uint64_t kNeeds64 = 0xFFFFFFFF;

class Bytes {
public:
    Bytes& U16(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        b_.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& U64(uint64_t v) {
        return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32));
    }
    Bytes& Text(const std::string& s) {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    std::vector<uint8_t> Take() { return std::move(b_); }

private:
    std::vector<uint8_t> b_;
};

// Info-ZIP Unicode Path extra field: version 1, CRC-32 of the stored name, UTF-8 name.
std::vector<uint8_t> UnicodePathField(const TZipCopyEntry& e) {
    if (e.UnicodeName.empty())
        return {};
    auto crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(e.RawName.data()),
                                             static_cast<uInt>(e.RawName.size())));
    std::vector<uint8_t> b = {0x75, 0x70};
    auto size = static_cast<uint16_t>(5 + e.UnicodeName.size());
    b.insert(b.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 1});
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    b.insert(b.end(), e.UnicodeName.begin(), e.UnicodeName.end());
    return b;
}

uint32_t Size32(uint64_t size) {
    return size >= kNeeds64 ? 0xFFFFFFFF : static_cast<uint32_t>(size);
}

} // namespace

uint16_t TZipCopyEntry::Flags() const {
    return zfSingleFileCopy | (Utf8Name ? zfUtf8Name : 0) | (Method == 8 ? zfDeflated : 0);
}

void SetZipCopyName(TZipCopyEntry& entry, const std::string& name) {
    entry.RawName = EncodeZipName(name, entry.Utf8Name);
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    entry.UnicodeName = ascii ? std::string() : name;
}

std::vector<uint8_t> ZipCopyLocalHeader(const TZipCopyEntry& e) {
    std::vector<uint8_t> unicode = UnicodePathField(e);
    Bytes b;
    b.U32(0x04034B50).U16(e.Version()).U16(e.Flags()).U16(e.Method).U32(e.DosTime).U32(e.Crc);
    if (e.Zip64)
        b.U32(0xFFFFFFFF).U32(0xFFFFFFFF);
    else
        b.U32(static_cast<uint32_t>(e.CompressedSize))
            .U32(static_cast<uint32_t>(e.UncompressedSize));
    auto extra = static_cast<uint32_t>((e.Zip64 ? 20 : 0) + unicode.size());
    b.U16(static_cast<uint32_t>(e.RawName.size())).U16(extra).Text(e.RawName);
    if (e.Zip64)
        b.U16(0x0001).U16(16).U64(e.UncompressedSize).U64(e.CompressedSize);
    return b.Raw(unicode).Take();
}

std::vector<uint8_t> ZipCopyCentralHeader(const TZipCopyEntry& e) {
    bool bigU = e.Zip64 && e.UncompressedSize >= kNeeds64;
    bool bigC = e.Zip64 && e.CompressedSize >= kNeeds64;
    uint32_t extraData = (bigU ? 8 : 0) + (bigC ? 8 : 0);
    std::vector<uint8_t> unicode = UnicodePathField(e);
    auto extra = static_cast<uint32_t>((e.Zip64 ? extraData + 4 : 0) + unicode.size());
    Bytes b;
    b.U32(0x02014B50).U16(e.Version()).U16(e.Version()).U16(e.Flags()).U16(e.Method);
    b.U32(e.DosTime).U32(e.Crc).U32(Size32(e.CompressedSize)).U32(Size32(e.UncompressedSize));
    b.U16(static_cast<uint32_t>(e.RawName.size())).U16(extra);
    b.U16(0).U16(0).U16(0).U32(e.ExternalAttributes).U32(0).Text(e.RawName);
    if (e.Zip64) {
        b.U16(0x0001).U16(extraData);
        if (bigU)
            b.U64(e.UncompressedSize);
        if (bigC)
            b.U64(e.CompressedSize);
    }
    return b.Raw(unicode).Take();
}

std::vector<uint8_t> ZipCopyEndRecords(uint64_t directoryOffset, uint64_t directorySize) {
    Bytes b;
    uint64_t end = directoryOffset + directorySize;
    bool zip64 = end >= 0x100000000ULL;
    if (zip64) {
        b.U32(0x06064B50).U64(44).U16(45).U16(45).U32(0).U32(0).U64(1).U64(1);
        b.U64(directorySize).U64(directoryOffset);
        b.U32(0x07064B50).U32(0).U64(end).U32(1);
    }
    b.U32(0x06054B50).U16(0).U16(0).U16(1).U16(1);
    b.U32(zip64 ? Size32(directorySize) : static_cast<uint32_t>(directorySize));
    b.U32(zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directoryOffset)).U16(0);
    return b.Take();
}

} // namespace tx
