#include "formats/ExtFileTools/GUnZipThread.h"

namespace tx {

namespace {

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

TGUnZipThread::TGUnZipThread(std::string ASourceName, std::string ADestName,
                             TEncryption* AEncryption, size_t ABufSize)
    : TCopyThread(std::move(ASourceName), std::move(ADestName), ABufSize) {
    FErrFlag = eoGUnZip;
    SetCipher(AEncryption);
}

uint32_t TGUnZipThread::Execute() {
    if (uint32_t rc = OpenSource())
        return rc;
    TGzHeaderInfo info;
    if (uint32_t rc = ReadGzHeader(*sSource, info))
        return rc;
    if (uint32_t rc = CreateDestination())
        return rc;
    int64_t fileSize = sSource->Size();
    int64_t dataLength = fileSize - sSource->Position() - static_cast<int64_t>(gzTrailerSize);
    uint32_t rc = info.KeyMode >= 0 ? ExpandEncrypted(info, fileSize, dataLength)
                                    : ExpandPlain(info, dataLength);
    if (rc != 0)
        return rc;
    TFileTimestamps times = SourceFileData.TimeStamps;
    if (info.MTime != 0)
        times.LastWriteTime = UnixToFileTime(info.MTime);
    return FinishFile(SourceFileData.FileAttr, times);
}

uint32_t TGUnZipThread::ExpandPlain(const TGzHeaderInfo& info, int64_t dataLength) {
    ReportProgress(acUnCompress, false, -static_cast<int64_t>(info.UncompressedSize));
    if (uint32_t rc = InflateStream(*sSource, sDest, true, dataLength))
        return rc;
    uint8_t trailer[gzTrailerSize];
    try {
        sSource->Seek(-static_cast<int64_t>(gzTrailerSize), TSeekOrigin::soEnd);
        sSource->ReadBuffer(trailer, sizeof trailer);
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekRead;
    }
    auto output = static_cast<uint64_t>(UTotal);
    // Without the size subfield the header's size is ISIZE itself: only the low 32 bits
    // of a larger output can be compared.
    bool sizeOk = info.HasSizes ? output == info.UncompressedSize
                                : (output & 0xFFFFFFFF) == info.UncompressedSize;
    if (Get32(trailer) != FCrc || Get32(trailer + 4) != (info.UncompressedSize & 0xFFFFFFFF) ||
        !sizeOk)
        return esError | ekCorrupt;
    return 0;
}

uint32_t TGUnZipThread::ExpandEncrypted(const TGzHeaderInfo& info, int64_t fileSize,
                                        int64_t dataLength) {
    if (!FCrypting)
        return esError | ekDecrypt;
    FCrypting->SetKeyMode(info.KeyMode);
    ReportProgress(acDecrypt, false, -fileSize);
    std::unique_ptr<TStream> plain = CreateIntermediate(fileSize, "encrypt.tmp");
    if (!plain)
        return esError | ekCreate;
    TOpResult result = FCrypting->DecryptStreamEx(*sSource, plain.get(), dataLength, true,
                                                  [this] { return UserBreak(); });
    if (result == orUserBreak)
        return ekUserBreak;
    if (result != orOk)
        return esError | ekDecrypt;
    ReportProgress(acUnCompress, false, -dataLength);
    plain->SetPosition(0);
    return InflateStream(*plain, sDest, true, plain->Size());
}

} // namespace tx
