/*
 * Reads the parts of a zip archive that the reader needs before and between entries: the end
 * records at the tail of the stream, a local header at the current position, and runs of bytes
 * through a buffer. ReadEndInfo reads the plain end record, and only for Zip64 also the locator
 * just before it and the record it points to. ReadLocalHeader consumes the fixed header, the name
 * and the extra field in that order. TBufferedReader refills from the stream and keeps FStart so
 * that Position gives the stream offset of the next byte handed out.
 */
#include "formats/zip/ZipArchiveIo.h"

#include "formats/zip/ZipNames.h"

#include <algorithm>
#include <cstring>

namespace tx::Internal {

using namespace ZipFormat;

namespace {

// A negative position means the stream is shorter than the record sought, as for a 10-byte file
// asked for its last 22 bytes, so it returns false before any seek.
bool ReadAt(TStream& s, int64_t pos, unsigned char* buf, size_t n) {
    if (pos < 0)
        return false;
    s.SetPosition(pos);
    return s.Read(buf, n) == n;
}

} // namespace

bool ReadEndInfo(TStream& s, EndInfo& End) {
    int64_t size = s.Size();
    unsigned char buf[kZip64EndSize];
    if (!ReadAt(s, size - static_cast<int64_t>(kEndSize), buf, kEndSize))
        return false;
    auto end = ParseEnd(buf);
    if (!end)
        return false;
    End = *end;
    if (!End.zip64)
        return true;
    int64_t locatorPos = size - static_cast<int64_t>(kEndSize + kZip64LocatorSize);
    if (!ReadAt(s, locatorPos, buf, kZip64LocatorSize) || !ParseLocator(buf, End))
        return false;
    // The Zip64 end record must start at or before the locator; a larger offset points past it and
    // is rejected before it is read.
    if (End.zip64EndOffset > static_cast<uint64_t>(locatorPos))
        return false;
    return ReadAt(s, static_cast<int64_t>(End.zip64EndOffset), buf, kZip64EndSize) &&
           ParseZip64End(buf, End);
}

bool ReadLocalHeader(TStream& s, TZipFileInfo& Info) {
    unsigned char fixed[kLocalSize];
    if (s.Read(fixed, kLocalSize) != kLocalSize)
        return false;
    auto rec = ParseLocal(fixed);
    if (!rec)
        return false;
    std::string name(rec->nameLength, '\0');
    std::string extra(rec->extraLength, '\0');
    if (s.Read(name.data(), name.size()) != name.size() ||
        s.Read(extra.data(), extra.size()) != extra.size())
        return false;
    ExtraInfo ex = ParseExtra(extra, *rec, false, name);
    // A local header does not tell the system it was made on.
    Info.Filename = ex.unicodeName.empty() ? DecodeLocalZipName(name, rec->flags)
                                           : DecodeZipName(ex.unicodeName, kFlagUtf8, false);
    Info.Flag = rec->flags;
    // An AES entry names its real method in the AES field.
    Info.Method = ex.hasAes ? ex.aesMethod : rec->method;
    Info.TimeStamp = rec->dosTime;
    Info.Crc = rec->crc;
    Info.CSize = rec->csize;
    Info.USize = rec->usize;
    Info.KeyMode = ex.hasAes ? ex.aesStrength : 0;
    return true;
}

TBufferedReader::TBufferedReader(TStream& s, size_t BufSize)
    : FStream(s), FBuf(BufSize), FStart(s.Position()) {}

bool TBufferedReader::Read(void* Dest, size_t n) {
    auto* out = static_cast<unsigned char*>(Dest);
    while (n > 0) {
        if (FPos == FLen) {
            // FStart moves past the FLen bytes just used up, so that it stays the stream offset of
            // FBuf[0] after the refill.
            FStart += static_cast<int64_t>(FLen);
            FPos = 0;
            FLen = FStream.Read(FBuf.data(), FBuf.size());
            // A read of 0 means the stream has ended; bytes already copied stay in Dest, but the
            // call reports false.
            if (FLen == 0)
                return false;
        }
        size_t take = std::min(n, FLen - FPos);
        std::memcpy(out, FBuf.data() + FPos, take);
        FPos += take;
        out += take;
        n -= take;
    }
    return true;
}

} // namespace tx::Internal
