/*
 * Works out the size a source file had from the copy stored for it in a backup, without unpacking
 * the copy. The stored name decides the kind: a name equal to the source's is a plain copy
 * measured on disk; gzip copies give the size recorded in their header; encrypted copies give
 * their length less the fixed overhead of their key mode; zip copies give the size recorded for
 * the first entry of the central directory. Anything that cannot be read or recognised gives none.
 */
#include "engine/StoredCopy.h"

#include "formats/AesLib.h"
#include "formats/ExtFileStream.h"
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/PathUtils.h"

#include <sys/stat.h>

namespace tx {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kCentralSize = 46;

uint64_t Le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    // Little-endian: with bytes 2 and p = {0x34, 0x12} the loop builds 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool ReadAt(TStream& s, int64_t pos, uint8_t* buf, size_t count) {
    // A negative position comes from a file shorter than the record asked for; it reads nothing
    // and fails.
    if (pos < 0)
        return false;
    s.SetPosition(pos);
    return s.Read(buf, count) == count;
}

// The offset of the central directory of a zip file without comment.
std::optional<uint64_t> DirectoryOffset(TStream& s, int64_t size) {
    // Without a comment the end record fills the last 22 bytes; its field at offset 16 is the
    // directory's offset, and all ones there means the real value sits in the zip64 records.
    uint8_t end[kEndSize];
    if (!ReadAt(s, size - static_cast<int64_t>(kEndSize), end, kEndSize) ||
        Le(end, 4) != kEndSignature)
        return std::nullopt;
    uint64_t offset = Le(end + 16, 4);
    if (offset != 0xFFFFFFFF)
        return offset;
    uint8_t locator[kZip64LocatorSize];
    // The zip64 locator lies directly before the end record; its bytes at offset 8 give the
    // position of the zip64 end record, whose bytes at offset 48 give the directory's offset.
    int64_t at = size - static_cast<int64_t>(kEndSize + kZip64LocatorSize);
    if (!ReadAt(s, at, locator, sizeof locator) || Le(locator, 4) != kZip64LocatorSignature)
        return std::nullopt;
    uint8_t end64[56];
    if (!ReadAt(s, static_cast<int64_t>(Le(locator + 8, 8)), end64, sizeof end64) ||
        Le(end64, 4) != kZip64EndSignature)
        return std::nullopt;
    return Le(end64 + 48, 8);
}

// The uncompressed size of the first entry of the central directory.
std::optional<int64_t> ZipEntrySize(TStream& s) {
    auto offset = DirectoryOffset(s, s.Size());
    uint8_t head[kCentralSize];
    if (!offset || !ReadAt(s, static_cast<int64_t>(*offset), head, sizeof head) ||
        Le(head, 4) != kCentralSignature)
        return std::nullopt;
    // The central header holds the uncompressed size at offset 24 and the name and extra lengths
    // at 28 and 30; the extra field follows the name.
    uint64_t size = Le(head + 24, 4);
    if (size != 0xFFFFFFFF)
        return static_cast<int64_t>(size);
    size_t nameLength = Le(head + 28, 2), extraLength = Le(head + 30, 2);
    std::string extra(extraLength, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(extra.data());
    if (!ReadAt(s, static_cast<int64_t>(*offset + kCentralSize + nameLength), bytes, extraLength))
        return std::nullopt;
    // Walks the extra blocks (id, length, data); block id 1 is the zip64 block, whose first 8 data
    // bytes are taken as the size. A block running past the end ends the search with none.
    for (size_t at = 0; at + 4 <= extraLength;) {
        size_t length = Le(bytes + at + 2, 2);
        if (Le(bytes + at, 2) == 1 && length >= 8 && at + 12 <= extraLength)
            return static_cast<int64_t>(Le(bytes + at + 4, 8));
        at += 4 + length;
    }
    return std::nullopt;
}

std::optional<int64_t> GzipSourceSize(TStream& s) {
    TGzHeaderInfo info;
    if (ReadGzHeader(s, info) != 0 || !info.HasSizes)
        return std::nullopt;
    return static_cast<int64_t>(info.UncompressedSize);
}

// The extended header names the key mode, which fixes the overhead of the stream.
std::optional<int64_t> EncryptedSourceSize(TStream& s) {
    TEncFileHeader header;
    if (!ReadEncFileHeader(s, header) || !header.Extended || SaltLength(header.KeyMode) == 0)
        return std::nullopt;
    int64_t overhead = static_cast<int64_t>(EncFileHeaderSize + SaltLength(header.KeyMode) +
                                            PasswordCheckSize + AuthCodeSize);
    // Example: a stored length smaller than the overhead gives a negative size, which is reported
    // as none.
    int64_t size = s.Size() - overhead;
    return size < 0 ? std::nullopt : std::optional<int64_t>(size);
}

} // namespace

std::optional<int64_t> RecordedSourceSize(const std::string& storedPath,
                                          const std::string& sourceName) {
    std::string name = ExtractFileName(storedPath);
    // The same name means the copy was stored unchanged, so its size on disk is the source's size.
    if (name == ExtractFileName(sourceName)) {
        struct stat st {};
        if (::stat(storedPath.c_str(), &st) != 0)
            return std::nullopt;
        return static_cast<int64_t>(st.st_size);
    }
    try {
        // Failing to open or read the stream raises EStreamError, which ends in none below.
        TExtFileStream s(storedPath, fmOpenRead | fmShareDenyNone);
        if (IsGzipCopyName(name) || IsEncryptedGzipCopyName(name))
            return GzipSourceSize(s);
        if (IsEncryptedCopyName(name))
            return EncryptedSourceSize(s);
        if (IsZipName(name))
            return ZipEntrySize(s);
    } catch (const EStreamError&) {
    }
    return std::nullopt;
}

} // namespace tx
