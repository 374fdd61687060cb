#include "formats/ExtFileTools/WinCopyThread.h"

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
    FErrFlag = FZipCompress ? eoZip : FCompress ? eoGZip : AEncryption ? eoEncrypt : eoCopy;
}

uint32_t TWinCopyThread::Execute() {
    if (FZipCompress) {
        if (uint32_t rc = OpenFiles())
            return rc;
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

uint32_t TWinCopyThread::WriteRecord(const std::string& record) {
    try {
        if (sDest->Write(record.data(), record.size()) == record.size())
            return 0;
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
    }
    return esError | ekWrite;
}

uint32_t TWinCopyThread::WriteZipCopy(bool compress) {
    int64_t size = SourceFileData.FileSize;
    TZipCopyEntry entry;
    entry.Zip64 = static_cast<uint64_t>(size) > kZipCopyZip64Threshold;
    entry.Method = compress && size > 0 ? 8 : 0;
    SetZipCopyName(entry, FName);
    entry.DosTime = UnixToDosDateTime(FileTimeToUnix(SourceFileData.TimeStamps.LastWriteTime));
    entry.ExternalAttributes = SourceFileData.FileAttr;
    if (uint32_t rc = WriteRecord(ZipCopyLocalHeader(entry)))
        return rc;
    int64_t dataStart = sDest->Position();
    uint32_t rc = 0;
    if (entry.Method == 8) {
        ReportProgress(acCompress, false, -size);
        rc = DeflateStream(*sSource, *sDest, nullptr);
    } else {
        ReportProgress(acCopy, false, -size);
        rc = CopyBlocks(*sSource, sDest, true, size);
    }
    if (rc != 0)
        return rc;
    if (UTotal != size)
        return esError | ekRead;
    int64_t dataEnd = sDest->Position();
    CTotal = dataEnd - dataStart;
    entry.Crc = FCrc;
    entry.UncompressedSize = static_cast<uint64_t>(UTotal);
    entry.CompressedSize = static_cast<uint64_t>(CTotal);
    try {
        sDest->SetPosition(0);
        if ((rc = WriteRecord(ZipCopyLocalHeader(entry))) != 0)
            return rc;
        sDest->SetPosition(dataEnd);
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekWrite;
    }
    std::string central = ZipCopyCentralHeader(entry);
    if ((rc = WriteRecord(central)) != 0)
        return rc;
    return WriteRecord(ZipCopyEndRecords(static_cast<uint64_t>(dataEnd), central.size()));
}

} // namespace tx
