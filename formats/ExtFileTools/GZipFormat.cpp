/*
 * Builds and parses the gzip frame of gzip copies. The writer assembles the header little-endian
 * in a byte vector with a zeroed size subfield. WriteGzTrailer appends CRC and ISIZE, then seeks
 * back to patch in the exact sizes. The reader parses the fixed 10-byte header, the extra
 * subfields, the name and the comment. ReadGzHeader also fills in sizes that are missing, from the
 * file's length and its last 4 bytes. The public functions turn stream exceptions into transfer
 * error codes.
 */
#include "formats/ExtFileTools/GZipFormat.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "platform/CodePages.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tx {

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void Put64(std::vector<uint8_t>& b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}

// Little-endian over the given number of bytes: {0x10, 0x00} with 2 gives 16.
uint64_t Get(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool IsDiskFull(int code) {
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

// A short write is taken as a full disk; exceptions are split by errno.
uint32_t WriteAll(TStream& dest, const std::vector<uint8_t>& bytes) {
    try {
        if (dest.Write(bytes.data(), bytes.size()) < bytes.size())
            return esError | ekDiskFull;
    } catch (const EStreamError& e) {
        return esError | (IsDiskFull(e.ErrorCode) ? ekDiskFull : ekWrite);
    }
    return 0;
}

// Windows-1252 when every character fits below U+0100 there, else UTF-8.
std::string EncodeName(const std::string& name, uint8_t& os) {
    bool ok = false;
    std::string ansi = Utf8ToWin1252(name, &ok);
    bool narrow = ok;
    // ANSI is used only if the conversion succeeded and every character is below U+0100. "é" stays
    // in Windows-1252, but "€" has a Windows-1252 byte yet is U+20AC, so the name is written as
    // UTF-8 with OS 11.
    for (char32_t c : Utf8ToUtf16(name))
        narrow = narrow && c < 0x100;
    os = narrow ? gzOsAnsi : gzOsUtf8;
    return narrow ? ansi : name;
}

// Reads a zero-terminated text of at most gzMaxTextLength bytes.
bool ReadZeroTerminated(TStream& source, std::string& text) {
    text.clear();
    uint8_t c = 0;
    for (;;) {
        source.ReadBuffer(&c, 1);
        if (c == 0)
            return true;
        // A text of exactly gzMaxTextLength bytes is accepted; one more byte fails.
        if (text.size() >= gzMaxTextLength)
            return false;
        text += static_cast<char>(c);
    }
}

void ReadExtraField(TStream& source, TGzHeaderInfo& info) {
    uint8_t b[16];
    // XLEN, then subfields of a 2-byte id, a 2-byte length and their data.
    source.ReadBuffer(b, 2);
    int64_t left = static_cast<int64_t>(Get(b, 2));
    while (left > 2) {
        source.ReadBuffer(b, 4);
        left -= 4;
        int64_t len = static_cast<int64_t>(Get(b + 2, 2));
        if (len > left)
            break; // a subfield that overruns the field: ignore the rest
        // The size subfield holds compressed then uncompressed size, 8 bytes each, in the order
        // WriteGzTrailer patches them.
        if (b[0] == 0x01 && b[1] == 0x00 && len == 16) {
            source.ReadBuffer(b, 16);
            info.CompressedSize = Get(b, 8);
            info.UncompressedSize = Get(b + 8, 8);
            info.HasSizes = true;
        } else if (b[0] == 'Q' && b[1] == 'Z' && len == 2) {
            source.ReadBuffer(b, 2);
            info.KeyMode = static_cast<int>(Get(b, 2));
        } else {
            source.Seek(len, TSeekOrigin::soCurrent);
        }
        left -= len;
    }
    // Any bytes left in the field are skipped, so the stream ends up at the byte after it.
    if (left > 0)
        source.Seek(left, TSeekOrigin::soCurrent);
}

// The fields of one member's header, from the stream's position to its data.
uint32_t ParseMemberHeader(TStream& source, TGzHeaderInfo& info) {
    uint8_t h[10];
    // Magic at 0 and 1, flags at 3, modification time at 4 to 7, OS at 9.
    source.ReadBuffer(h, sizeof h);
    if (h[0] != 0x1F || h[1] != 0x8B)
        return ekHeader;
    uint8_t flags = h[3];
    info.MTime = static_cast<uint32_t>(Get(h + 4, 4));
    // An encrypted header without a QZ subfield leaves info.KeyMode at -1; the max at the end
    // turns that into 0, which means automatic.
    int keyMode = 0;
    if (flags & gzFlagExtra) {
        ReadExtraField(source, info);
        keyMode = info.KeyMode;
    }
    std::string text;
    if (flags & gzFlagName) {
        if (!ReadZeroTerminated(source, text))
            return ekHeader;
        // OS 0 marks a Windows-1252 name, which is converted to UTF-8; any other OS value keeps
        // the bytes as they are.
        info.FileName = h[9] == gzOsAnsi ? Win1252ToUtf8(text) : text;
    }
    if ((flags & gzFlagComment) && !ReadZeroTerminated(source, text))
        return ekHeader;
    if (flags & gzFlagHCrc)
        source.Seek(2, TSeekOrigin::soCurrent);
    info.KeyMode = (flags & gzFlagEncrypted) ? std::max(keyMode, 0) : -1;
    return 0;
}

uint32_t ParseHeader(TStream& source, TGzHeaderInfo& info) {
    if (uint32_t rc = ParseMemberHeader(source, info))
        return rc;
    int64_t dataStart = source.Position();
    int64_t size = source.Size();
    // For example, data starting at 40 in a 45-byte file leaves no room for the trailer.
    if (dataStart + static_cast<int64_t>(gzTrailerSize) > size)
        return ekRead; // no room for the trailer
    if (info.CompressedSize == 0)
        info.CompressedSize = static_cast<uint64_t>(size - dataStart - gzTrailerSize);
    if (info.UncompressedSize == 0) {
        uint8_t isize[4];
        source.Seek(-4, TSeekOrigin::soEnd);
        source.ReadBuffer(isize, 4);
        // ISIZE holds only the size modulo 2^32, and in a file of several members only the last
        // member's size.
        info.UncompressedSize = Get(isize, 4);
        source.SetPosition(dataStart);
    }
    return 0;
}

} // namespace

uint32_t WriteGzHeader(TStream& dest, const std::string& fileName, int keyMode, uint32_t mtime) {
    uint8_t os = gzOsAnsi;
    std::string name = EncodeName(fileName, os);
    bool encrypted = keyMode >= 0;
    // The extra field is always present, because the size subfield is always written.
    uint8_t flags =
        gzFlagExtra | (name.empty() ? 0 : gzFlagName) | (encrypted ? gzFlagEncrypted : 0);
    std::vector<uint8_t> b = {0x1F, 0x8B, 8, flags};
    Put32(b, mtime);
    b.push_back(0);
    b.push_back(os);
    // XLEN: 20 is the size subfield (4 + 16 bytes); 26 adds the QZ subfield (4 + 2).
    Put16(b, encrypted ? 26 : 20);
    b.insert(b.end(), {0x01, 0x00, 16, 0});
    // Sixteen zero bytes reserve the sizes. They start at 10 + 2 + 4 = 16, which is gzSizesOffset.
    b.resize(b.size() + 16, 0);
    if (encrypted) {
        b.insert(b.end(), {'Q', 'Z', 2, 0});
        Put16(b, static_cast<uint32_t>(keyMode));
    }
    if (!name.empty()) {
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
    }
    return WriteAll(dest, b);
}

uint32_t WriteGzTrailer(TStream& dest, uint32_t crc, uint64_t uncompressed, uint64_t compressed) {
    std::vector<uint8_t> trailer, sizes;
    Put32(trailer, crc);
    // ISIZE is the size modulo 2^32; the full 64-bit values go into the size subfield.
    Put32(trailer, static_cast<uint32_t>(uncompressed));
    Put64(sizes, compressed);
    Put64(sizes, uncompressed);
    if (uint32_t rc = WriteAll(dest, trailer))
        return rc;
    try {
        int64_t end = dest.Position();
        // This needs a seekable dest whose header was written at offset 0.
        dest.SetPosition(gzSizesOffset);
        uint32_t rc = WriteAll(dest, sizes);
        dest.SetPosition(end);
        return rc;
    } catch (const EStreamError&) {
        return esError | ekWrite;
    }
}

uint32_t ReadGzHeader(TStream& source, TGzHeaderInfo& info) {
    // Resetting info keeps values from an earlier parse out of this result.
    info = TGzHeaderInfo();
    try {
        source.SetPosition(0);
        return ParseHeader(source, info);
    } catch (const EStreamError&) {
        return ekRead;
    }
}

uint32_t ReadGzMemberHeader(TStream& source, TGzHeaderInfo& info) {
    info = TGzHeaderInfo();
    try {
        return ParseMemberHeader(source, info);
    } catch (const EStreamError&) {
        return ekRead;
    }
}

bool IsGzipCopyName(const std::string& name) {
    return HasExtension(name, "gz");
}
bool IsEncryptedGzipCopyName(const std::string& name) {
    return HasExtension(name, "gze");
}
bool IsEncryptedCopyName(const std::string& name) {
    return HasExtension(name, "enc");
}
bool IsZipName(const std::string& name) {
    return HasExtension(name, "zip");
}

} // namespace tx
