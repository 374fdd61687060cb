#include "formats/ExtFileTools/ZipCopyRecords.h"

#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipRecords.h"

namespace tx {

namespace {

using namespace ZipFormat;

EntryRecord Record(const TZipCopyEntry& e) {
    EntryRecord r;
    r.madeBy = r.version = e.Version();
    r.flags = e.Flags();
    r.method = e.Method;
    r.dosTime = e.DosTime;
    r.crc = e.Crc;
    r.csize = e.CompressedSize;
    r.usize = e.UncompressedSize;
    r.externalAttr = e.ExternalAttributes;
    return r;
}

std::string UnicodeField(const TZipCopyEntry& e) {
    return e.UnicodeName.empty() ? std::string() : UnicodePathField(e.RawName, e.UnicodeName);
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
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
    std::string extra = e.Zip64 ? LocalZip64Field(e.UncompressedSize, e.CompressedSize) : "";
    return Bytes(LocalHeaderBytes(Record(e), e.RawName, extra + UnicodeField(e), e.Zip64));
}

std::vector<uint8_t> ZipCopyCentralHeader(const TZipCopyEntry& e) {
    return Bytes(CentralHeaderBytes(Record(e), e.RawName, UnicodeField(e), e.Zip64));
}

std::vector<uint8_t> ZipCopyEndRecords(uint64_t directoryOffset, uint64_t directorySize) {
    EndInfo end;
    end.entries = end.entriesOnDisk = 1;
    end.dirOffset = directoryOffset;
    end.dirSize = directorySize;
    end.zip64EndOffset = directoryOffset + directorySize;
    end.zip64 = end.zip64EndOffset >= 0x100000000ULL;
    return Bytes(EndRecordsBytes(end));
}

} // namespace tx
