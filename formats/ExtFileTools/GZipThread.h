#pragma once
// TGZipThread writes a gzip copy of a file: ".gz", or ".gze" when it is given a cipher
// (the deflate data then travels as one encrypted stream).

#include "formats/ChunkDeflate.h"
#include "formats/ExtFileTools/CopyThread.h"

namespace tx {

class TGZipThread : public TCopyThread {
public:
    // The cipher is lent, not owned; it shares the worker's pause event and handler.
    TGZipThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption = nullptr,
                size_t ABufSize = kDefaultTransferBufSize);

    TZCompressionLevel CompressionLevel() const { return FCompLevel; }
    void SetCompressionLevel(TZCompressionLevel level) { FCompLevel = level; }
    uint32_t Crc() const { return FCrc; }
    // The name written into the header (the source's name without folder by default).
    const std::string& Filename() const { return FName; }
    void SetFilename(const std::string& name) { FName = name; }

protected:
    uint32_t Execute() override;
    // The whole gzip copy, from opening the files to FinishFile.
    uint32_t GZipCopy();
    // Deflates the source from its position to its end into dest (through the cipher
    // when one is given); the CRC-32 covers the uncompressed data.
    uint32_t DeflateStream(TStream& source, TStream& dest, TEncryption* cipher, EDeflateSize size);

    std::string FName;
};

} // namespace tx
