/*
 * Writes a gzip copy. GZipCopy writes a header with zero sizes, deflates the source into the
 * destination (encrypting it on the way when there is a cipher), and checks the byte counts. It
 * then writes the trailer, which patches the real sizes into the header. DeflateStream feeds
 * UTotal and FCrc from the source side. CTotal is then measured from the destination's positions.
 * Subclasses also call DeflateStream to write zip entries, without a cipher.
 */
#include "formats/ExtFileTools/GZipThread.h"

#include "formats/ChunkDeflate.h"
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/PathUtils.h"

namespace tx {

namespace {

uint32_t UnixTime32(TFileTime t) {
    int64_t u = FileTimeToUnixRounded(t);
    // Times before 1970 or past 32 bits become 0, which readers take as no time.
    return u < 0 || u > 0xFFFFFFFFLL ? 0 : static_cast<uint32_t>(u);
}

} // namespace

TGZipThread::TGZipThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption,
                         size_t ABufSize)
    : TCopyThread(std::move(ASourceName), std::move(ADestName), ABufSize),
      FName(ExtractFileName(SourceName)) {
    FCompress = true;
    FErrFlag = eoGZip;
    SetCipher(AEncryption);
}

uint32_t TGZipThread::Execute() {
    return GZipCopy();
}

uint32_t TGZipThread::GZipCopy() {
    if (uint32_t rc = OpenFiles())
        return rc;
    int64_t size = SourceFileData.FileSize;
    uint32_t mtime = UnixTime32(SourceFileData.TimeStamps.LastWriteTime);
    if (uint32_t rc = WriteGzHeader(*sDest, FName, FCrypting ? FCrypting->KeyMode() : -1, mtime))
        return rc;
    int64_t dataStart = sDest->Position();
    ReportProgress(acCompress, false, -size);
    // A gzip copy is one file that users weigh against what gzip makes of it, so it keeps
    // to zlib's size on any text.
    if (uint32_t rc = DeflateStream(*sSource, *sDest, FCrypting, EDeflateSize::ZlibSize))
        return rc;
    int64_t dataEnd = sDest->Position();
    // Nothing written for a non-empty source is taken as a full disk.
    if (size > 0 && dataEnd == dataStart)
        return esError | ekDiskFull;
    // The bytes read must match the size measured when the file was opened.
    if (UTotal != size)
        return esError | ekRead;
    // Measured on the destination, so with a cipher it also counts the cipher's header and
    // trailer.
    CTotal = dataEnd - dataStart;
    // An encrypted copy stores CRC 0, as the format requires.
    uint32_t crc = FCrypting ? 0 : FCrc;
    if (uint32_t rc = WriteGzTrailer(*sDest, crc, static_cast<uint64_t>(UTotal),
                                     static_cast<uint64_t>(CTotal)))
        return rc;
    return FinishFile();
}

uint32_t TGZipThread::DeflateStream(TStream& source, TStream& dest, TEncryption* cipher,
                                    EDeflateSize size) {
    if (cipher) {
        TMemoryStream head;
        if (!cipher->WriteHeader(head))
            return esError | ekEncrypt;
        if (uint32_t rc = WriteOut(dest, head.Data().data(), head.Data().size()))
            return rc;
    }
    // Sends deflate output to dest, encrypting it on the way when there is a cipher; the
    // first write error stops the output.
    uint32_t writeRc = 0;
    auto sink = [&](uint8_t* data, size_t count) {
        // After the first failed write, further output is dropped; the loop checks writeRc and
        // stops.
        if (writeRc != 0)
            return;
        if (cipher)
            cipher->EncryptBlock(data, count);
        writeRc = WriteOut(dest, data, count);
    };
    TChunkDeflate deflater(ZlibLevel(FCompLevel), sink, size);
    for (bool last = false; !last && writeRc == 0;) {
        WaitIfPaused();
        size_t got = 0;
        try {
            got = source.Read(FBuffer.data(), FBufSize);
        } catch (const EStreamError& e) {
            SetSysError(e.ErrorCode);
            return esError | ekRead;
        }
        // A short read marks the last chunk. An 8192-byte buffer and a 16384-byte file read 8192,
        // 8192, then 0, and that empty read calls Finish.
        last = got < FBufSize;
        UTotal += static_cast<int64_t>(got);
        ReportProgress(acCompress, true, UTotal);
        UpdateCrc(FBuffer.data(), got);
        try {
            deflater.Write(FBuffer.data(), got);
            if (last)
                deflater.Finish();
        } catch (const EStreamError& e) {
            SetSysError(e.ErrorCode);
            return esError | ekWrite;
        }
        // The last chunk skips the break check, so Finish always runs once all input is read.
        if (!last && UserBreak())
            return ekUserBreak;
    }
    if (writeRc != 0)
        return writeRc;
    // The cipher's trailer is written only after all deflate output succeeded.
    if (cipher) {
        TMemoryStream tail;
        cipher->WriteTrailer(tail);
        return WriteOut(dest, tail.Data().data(), tail.Data().size());
    }
    return 0;
}

} // namespace tx
