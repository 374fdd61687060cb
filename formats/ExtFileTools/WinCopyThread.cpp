/*
 * A copy thread that chooses its kind from options: a one-entry zip copy (stored or deflated), a
 * gzip copy, an encrypted ".enc" copy, or a plain copy. A zip copy writes a local header with zero
 * sizes and then the data. It then writes the local header again at offset 0 with the CRC and
 * sizes, followed by the central header and the end records. Copies up to kZipCopyInMemory are
 * assembled in memory and written in one call.
 */
#include "formats/ExtFileTools/WinCopyThread.h"

#include <cerrno>

namespace tx {

TWinCopyThread::TWinCopyThread(std::string ASourceName, std::string ADestName,
                               TEncryption* AEncryption, TCopyOptions o, size_t ABufSize)
    : TGZipThread(std::move(ASourceName), std::move(ADestName), AEncryption, ABufSize) {
    FCompress = o.Contains(coCompress);
    FZipCompress = o.Contains(coZipCompress);
    FOverwrite = o.Contains(coOverwrite);
    FCopyStorage = o.Contains(coStorage);
    FCopyAltStreams = o.Contains(coAltStreams);
    FCopyAttr = o.Contains(coAttributes);
    FResetArchive = o.Contains(coResetArchive);
    FCopyTimeStamp = o.Contains(coTimeStamp);
    FCopyCrTm = o.Contains(coCreationTime);
    FCopyAcl = o.Contains(coPermissions);
    FVerify = o.Contains(coVerify);
    FCheckTime = o.Contains(coCheckTime);
    SetNoWriteCache(o.Contains(coNoCache));
    // Error kind follows the same priority Execute uses: zip, then gzip, then encryption, then a
    // plain copy.
    FErrFlag = FZipCompress ? eoZip : FCompress ? eoGZip : AEncryption ? eoEncrypt : eoCopy;
}

uint32_t TWinCopyThread::Execute() {
    if (FZipCompress) {
        if (uint32_t rc = OpenFiles())
            return rc;
        // With coCompress as well the zip entry is deflated; otherwise it is stored.
        if (uint32_t rc = WriteZipCopy(FCompress))
            return rc;
        return FinishFile();
    }
    if (FCompress)
        return GZipCopy();
    if (FCrypting)
        return EncryptedCopy();
    return TCopyThread::Execute();
}

uint32_t TWinCopyThread::EncryptedCopy() {
    if (uint32_t rc = OpenFiles())
        return rc;
    ReportProgress(acEncrypt, false, -SourceFileData.FileSize);
    int64_t mtime = FileTimeToUnixRounded(SourceFileData.TimeStamps.LastWriteTime);
    // Times outside the 32-bit range of Unix seconds become 0.
    auto time32 = static_cast<uint32_t>(mtime < 0 || mtime > 0xFFFFFFFFLL ? 0 : mtime);
    TOpResult result =
        EncryptEncFile(*FCrypting, time32, static_cast<uint16_t>(SourceFileData.FileAttr), *sSource,
                       *sDest, true, [this] { return UserBreak(); });
    if (result == orUserBreak)
        return ekUserBreak;
    if (result != orOk)
        return esError | ekEncrypt;
    return FinishFile();
}

uint32_t TWinCopyThread::WriteRecord(TStream& dest, const std::string& record) {
    try {
        if (dest.Write(record.data(), record.size()) == record.size())
            return 0;
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
    }
    return esError | ekWrite;
}

uint32_t TWinCopyThread::WriteZipCopy(bool compress) {
    // Larger copies are written straight to the destination.
    if (SourceFileData.FileSize > kZipCopyInMemory)
        return WriteZipCopy(compress, *sDest);
    // A small copy is put together in memory and written at once: one write instead of
    // a header, the data, the header again, the directory and the end record.
    TMemoryStream copy;
    if (uint32_t rc = WriteZipCopy(compress, copy))
        return rc;
    return WriteWhole(copy.Data());
}

uint32_t TWinCopyThread::WriteWhole(const std::vector<uint8_t>& copy) {
    size_t written = 0;
    try {
        written = sDest->Write(copy.data(), copy.size());
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekWrite;
    }
    if (written == copy.size())
        return 0;
    // Told as a copy written piece by piece tells it: the disk ran full in the data, or a
    // record could not be written.
    auto at = static_cast<int64_t>(written);
    // FDataStart and CTotal come from building the copy in memory, so they are offsets within it.
    // With the data at 50 and 1000 bytes long, a write stopping at 600 counts as a full disk,
    // while one stopping at 30 or 1060 counts as a write error.
    if (at < FDataStart || at >= FDataStart + CTotal)
        return esError | ekWrite;
    SetSysError(ENOSPC);
    return esError | ekDiskFull;
}

uint32_t TWinCopyThread::WriteZipCopy(bool compress, TStream& dest) {
    int64_t size = SourceFileData.FileSize;
    TZipCopyEntry entry;
    // Zip64 records are chosen from the source's size alone.
    entry.Zip64 = static_cast<uint64_t>(size) > kZipCopyZip64Threshold;
    // An empty file is always stored, even when compression is asked for.
    entry.Method = compress && size > 0 ? 8 : 0;
    SetZipCopyName(entry, FName);
    entry.DosTime = UnixToDosDateTime(FileTimeToUnix(SourceFileData.TimeStamps.LastWriteTime));
    entry.ExternalAttributes = SourceFileData.FileAttr;
    if (uint32_t rc = WriteRecord(dest, ZipCopyLocalHeader(entry)))
        return rc;
    // Offset in dest, which is the memory stream for small copies.
    FDataStart = dest.Position();
    uint32_t rc = 0;
    if (entry.Method == 8) {
        ReportProgress(acCompress, false, -size);
        rc = DeflateStream(*sSource, dest, nullptr, EDeflateSize::Level);
    } else {
        ReportProgress(acCopy, false, -size);
        rc = CopyBlocks(*sSource, &dest, true, size);
    }
    if (rc != 0)
        return rc;
    if (UTotal != size)
        return esError | ekRead;
    int64_t dataEnd = dest.Position();
    CTotal = dataEnd - FDataStart;
    entry.Crc = FCrc;
    entry.UncompressedSize = static_cast<uint64_t>(UTotal);
    entry.CompressedSize = static_cast<uint64_t>(CTotal);
    try {
        // The CRC and sizes are only known now, so the local header is written again at offset 0
        // before returning to the data's end.
        dest.SetPosition(0);
        if ((rc = WriteRecord(dest, ZipCopyLocalHeader(entry))) != 0)
            return rc;
        dest.SetPosition(dataEnd);
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekWrite;
    }
    std::string central = ZipCopyCentralHeader(entry);
    if ((rc = WriteRecord(dest, central)) != 0)
        return rc;
    // The central directory starts right after the data, at dataEnd.
    return WriteRecord(dest, ZipCopyEndRecords(static_cast<uint64_t>(dataEnd), central.size()));
}

} // namespace tx
