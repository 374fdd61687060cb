/*
 * Expands zip entries on worker threads. ExpandEntry is the shared core: a plain entry is inflated
 * or copied straight from the source and checked against the header's CRC and size, while an
 * encrypted one is decrypted whole into an intermediate stream and then inflated or copied from
 * there. The Execute methods differ in where the header and the destination come from. Each step
 * returns 0 or an error code, and stream exceptions become codes.
 */
#include "formats/zip/ZipThreads.h"

#include "formats/ExtFileStream.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipRecords.h"

namespace tx {

using namespace ZipFormat;

TUnZipThread::TUnZipThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption,
                           size_t ABufSize)
    : TCopyThread(std::move(ASourceName), std::move(ADestName), ABufSize) {
    FErrFlag = eoGUnZip;
    SetCipher(AEncryption);
}

uint32_t TUnZipThread::ExpandEntry(TStream& Source, TStream* Dest, const TZipFileInfo& Info) {
    uint32_t rc = 0;
    if ((Info.Flag & kFlagEncrypted) == 0) {
        ReportProgress(acUnCompress, FSpeedLimit, -static_cast<int64_t>(Info.USize));
        int64_t before = UTotal;
        // Deflate is inflated from CSize compressed bytes; every other method is copied as stored,
        // USize bytes.
        rc = Info.Method == kMethodDeflate
                 ? InflateStream(Source, Dest, FSpeedLimit, static_cast<int64_t>(Info.CSize))
                 : CopyBlocks(Source, Dest, FSpeedLimit, static_cast<int64_t>(Info.USize));
        // UTotal must grow by exactly the stored uncompressed size during the transfer, so a short
        // or long result fails even when the CRC matches.
        bool sizeOk = UTotal - before == static_cast<int64_t>(Info.USize);
        // A transfer error is returned as is; otherwise a CRC other than Info.Crc, or a wrong
        // length, becomes a read error.
        return rc != 0 ? rc : (FCrc != Info.Crc || !sizeOk) ? esError | ekRead : 0;
    }
    if (FCrypting == nullptr)
        return esError | ekDecrypt;
    // A key mode outside MinKeyMode..MaxKeyMode, such as 0 for an entry without an AES field,
    // leaves the cipher's mode unchanged.
    if (Info.KeyMode >= MinKeyMode && Info.KeyMode <= MaxKeyMode)
        FCrypting->SetKeyMode(Info.KeyMode);
    ReportProgress(acDecrypt, FSpeedLimit, -static_cast<int64_t>(Info.CSize));
    // All CSize encrypted bytes are decrypted into an intermediate stream before expansion; a null
    // result means it could not be created.
    auto plain = CreateIntermediate(static_cast<int64_t>(Info.CSize), "encrypt.tmp");
    if (!plain)
        return esError | ekCreate;
    TOpResult res =
        FCrypting->DecryptStreamEx(Source, plain.get(), static_cast<int64_t>(Info.CSize),
                                   FSpeedLimit, [this] { return UserBreak(); });
    // A user break is returned without esError, unlike the other failures.
    if (res == orUserBreak)
        return ekUserBreak;
    if (res != orOk)
        return esError | ekDecrypt;
    // What is inflated or copied next is the intermediate's actual size, read after rewinding it
    // to its start.
    int64_t size = plain->Size();
    ReportProgress(acUnCompress, FSpeedLimit, -size);
    plain->SetPosition(0);
    return Info.Method == kMethodDeflate ? InflateStream(*plain, Dest, FSpeedLimit, size)
                                         : CopyBlocks(*plain, Dest, FSpeedLimit, size);
}

uint32_t TUnZipThread::Execute() {
    uint32_t rc = OpenFiles();
    if (rc != 0)
        return rc;
    TZipFileInfo info;
    bool header = false;
    try {
        // Reads the local header, leaving sSource at the entry's data; a stream exception counts
        // as a missing header, and its system error is kept.
        header = Internal::ReadLocalHeader(*sSource, info);
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
    }
    if (!header) {
        CloseStreams();
        return ekHeader;
    }
    rc = ExpandEntry(*sSource, sDest, info);
    if (rc != 0) {
        CloseStreams();
        return rc;
    }
    return FinishFile();
}

TZipReadThread::TZipReadThread(TStream& ZStream, std::string AFileName, TEncryption* AEncryption,
                               const TZipFileInfo& AZipInfo, bool ASpeedLimit, size_t ABufSize,
                               TFileProgressEvent AOnProgress)
    : TUnZipThread({}, std::move(AFileName), AEncryption, ABufSize), FZStream(ZStream),
      FZipInfo(AZipInfo) {
    FErrFlag = eoZip;
    FSpeedLimit = ASpeedLimit;
    SetOnProgress(std::move(AOnProgress));
}

TZipReadThread::TZipReadThread(TStream& ZStream, TStream* ADest, TEncryption* AEncryption,
                               const TZipFileInfo& AZipInfo, bool ASpeedLimit, size_t ABufSize,
                               TFileProgressEvent AOnProgress)
    : TUnZipThread({}, {}, AEncryption, ABufSize), FZStream(ZStream), FDestStream(ADest),
      FZipInfo(AZipInfo) {
    FErrFlag = eoZip;
    FSpeedLimit = ASpeedLimit;
    SetOnProgress(std::move(AOnProgress));
}

TZipReadThread::TZipReadThread(TStream& ZStream, TStream* ADest, bool ASpeedLimit, size_t ABufSize,
                               TFileProgressEvent AOnProgress)
    : TZipReadThread(ZStream, ADest, nullptr, TZipFileInfo(), ASpeedLimit, ABufSize,
                     std::move(AOnProgress)) {
    // This variant starts from an empty TZipFileInfo, so PrepareHeader must fill FZipInfo from
    // FZStream before anything is expanded.
    RdLocalHeader = true;
}

uint32_t TZipReadThread::PrepareHeader() {
    // With a header given by the caller, FZStream must already stand at the entry's data.
    if (!RdLocalHeader)
        return 0;
    try {
        if (Internal::ReadLocalHeader(FZStream, FZipInfo))
            return 0;
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
    }
    return esError | ekRead;
}

uint32_t TZipReadThread::Execute() {
    if (DestName.empty()) {
        if (FDestStream == nullptr)
            return esError | ekStream;
        uint32_t rc = PrepareHeader();
        return rc != 0 ? rc : ExpandEntry(FZStream, FDestStream, FZipInfo);
    }
    uint32_t rc = CreateDestination();
    if (rc != 0)
        return rc;
    rc = ExpandEntry(FZStream, sDest, FZipInfo);
    CloseStreams();
    return rc;
}

uint32_t TZipCompareThread::Execute() {
    std::unique_ptr<TStream> owned;
    TStream* reference = FDestStream;
    // A named file takes precedence over a lent stream; the owned stream closes it on every
    // return.
    if (!DestName.empty()) {
        if (!FileExists(DestName))
            return esError | ekNotFound;
        try {
            owned = std::make_unique<TExtFileStream>(DestName, fmOpenRead | fmShareDenyNone);
        } catch (const EStreamError& e) {
            FSysErrMsg = e.what();
            return esError | ekOpen;
        }
        reference = owned.get();
    } else if (reference == nullptr) {
        return esError | ekStream;
    }
    uint32_t rc = PrepareHeader();
    if (rc != 0)
        return rc;
    if (reference->Size() != static_cast<int64_t>(FZipInfo.USize))
        return esError | ekSize;
    auto expanded = CreateIntermediate(static_cast<int64_t>(FZipInfo.CSize), "gzip.tmp");
    if (!expanded)
        return esError | ekCreate;
    rc = ExpandEntry(FZStream, expanded.get(), FZipInfo);
    if (rc != 0)
        return rc;
    // The reference is rewound because a lent stream may stand anywhere.
    reference->SetPosition(0);
    return CompareStreams(*expanded, *reference, FSpeedLimit);
}

} // namespace tx
