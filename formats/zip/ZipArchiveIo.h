#pragma once
// Reading steps shared by the archive reader, its probes and its workers.

#include "formats/Streams.h"
#include "formats/zip/ZipRecords.h"
#include "formats/zip/ZipTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tx::Internal {

// Reads the end record from the last 22 bytes of s and, when it asks for them, the Zip64
// locator before it and the Zip64 end record. False when a signature is wrong or a read
// comes back short.
bool ReadEndInfo(TStream& s, ZipFormat::EndInfo& End);

// Reads the local header at the position of s and leaves s at the entry's data.
// False for a wrong signature or a short read.
bool ReadLocalHeader(TStream& s, TZipFileInfo& Info);

// Reads through a buffer from the position of a stream (central directories are read
// in many small pieces).
class TBufferedReader {
public:
    explicit TBufferedReader(TStream& s, size_t BufSize = 65536);
    // Exactly n bytes; false when the stream ends first.
    bool Read(void* Dest, size_t n);
    int64_t Position() const { return FStart + static_cast<int64_t>(FPos); }

private:
    TStream& FStream;
    std::vector<unsigned char> FBuf;
    int64_t FStart; // stream position of FBuf[0]
    size_t FPos = 0;
    size_t FLen = 0;
};

} // namespace tx::Internal
