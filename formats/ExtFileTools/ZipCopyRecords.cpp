/*
 * Builds the byte records of a one-entry zip copy from a TZipCopyEntry. RecordOf maps the entry
 * onto the shared zip record, the header functions add the name and the extra fields, and the end
 * records describe a directory holding that one entry.
 */
#include "formats/ExtFileTools/ZipCopyRecords.h"

#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipRecords.h"

namespace tx {

namespace {

ZipFormat::EntryRecord RecordOf(const TZipCopyEntry& e) {
    ZipFormat::EntryRecord rec;
    rec.madeBy = e.Version();
    rec.version = e.Version();
    rec.flags = e.Flags();
    rec.method = e.Method;
    rec.dosTime = e.DosTime;
    rec.crc = e.Crc;
    rec.csize = e.CompressedSize;
    rec.usize = e.UncompressedSize;
    rec.externalAttr = e.ExternalAttributes;
    return rec;
}

std::string UnicodePath(const TZipCopyEntry& e) {
    return e.UnicodeName.empty() ? std::string()
                                 : ZipFormat::UnicodePathField(e.RawName, e.UnicodeName);
}

} // namespace

uint16_t TZipCopyEntry::Flags() const {
    return zfSingleFileCopy | (Utf8Name ? zfUtf8Name : 0) | (Method == 8 ? zfDeflated : 0);
}

void SetZipCopyName(TZipCopyEntry& entry, const std::string& name) {
    entry.RawName = EncodeZipName(name, entry.Utf8Name);
    bool ascii = true;
    // A name with no byte at or above 0x80 gets no Unicode Path field, even when it is stored as
    // UTF-8.
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    entry.UnicodeName = ascii ? std::string() : name;
}

std::string ZipCopyLocalHeader(const TZipCopyEntry& e) {
    std::string extra =
        e.Zip64 ? ZipFormat::LocalZip64Field(e.UncompressedSize, e.CompressedSize) : "";
    return ZipFormat::LocalHeaderBytes(RecordOf(e), e.RawName, extra + UnicodePath(e), e.Zip64);
}

std::string ZipCopyCentralHeader(const TZipCopyEntry& e) {
    return ZipFormat::CentralHeaderBytes(RecordOf(e), e.RawName, UnicodePath(e), e.Zip64);
}

std::string ZipCopyEndRecords(uint64_t directoryOffset, uint64_t directorySize) {
    ZipFormat::EndInfo end;
    end.entries = end.entriesOnDisk = 1;
    end.dirOffset = directoryOffset;
    end.dirSize = directorySize;
    end.zip64EndOffset = directoryOffset + directorySize;
    // Zip64 is chosen by where the Zip64 end record would start: a directory at 0xFFFFFF00 of size
    // 0x100 ends at 0x100000000, so it gets Zip64.
    end.zip64 = end.zip64EndOffset >= 0x100000000ULL;
    return ZipFormat::EndRecordsBytes(end);
}

} // namespace tx
