/*
 * Expands a gzip file into the file it stands for. Execute parses the first header, creates the
 * destination, then takes one of three paths. Encrypted data is decrypted into an intermediate
 * stream and inflated from there. A plain file with the size subfield is inflated as one member
 * and checked against its trailer and exact size. Any other plain file is expanded member by
 * member until only zeros remain, with the per-member CRCs merged into FCrc. The header's
 * modification time, if any, becomes the copy's last write time.
 */
#include "formats/ExtFileTools/GUnZipThread.h"

#include "formats/Crc32.h"
#include "formats/ExtFileTools/WriteBehind.h"
#include "formats/RawInflate.h"

#include <algorithm>

namespace tx {

namespace {

// Little-endian: bytes 01 02 03 04 give 0x04030201.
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
    // The bytes between the end of the header and the 8-byte trailer.
    int64_t dataLength = fileSize - sSource->Position() - static_cast<int64_t>(gzTrailerSize);
    // KeyMode is -1 unless the header had the encrypted flag.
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
    // The suite's copies (with the size subfield) hold one member; files of other
    // programs may hold several.
    if (!info.HasSizes)
        return ExpandMembers(info);
    ReportProgress(acUnCompress, false, -static_cast<int64_t>(info.UncompressedSize));
    if (uint32_t rc = InflateStream(*sSource, sDest, true, dataLength))
        return rc;
    uint8_t trailer[gzTrailerSize];
    try {
        // InflateStream stops before the trailer, so the trailer is read from the file's last 8
        // bytes.
        sSource->Seek(-static_cast<int64_t>(gzTrailerSize), TSeekOrigin::soEnd);
        sSource->ReadBuffer(trailer, sizeof trailer);
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekRead;
    }
    // Three checks: CRC, ISIZE against the exact size modulo 2^32, and the full byte count. For a
    // 5 GiB file ISIZE holds 1 GiB, while UTotal must reach the full 5 GiB.
    if (Get32(trailer) != FCrc || Get32(trailer + 4) != (info.UncompressedSize & 0xFFFFFFFF) ||
        static_cast<uint64_t>(UTotal) != info.UncompressedSize)
        return esError | ekCorrupt;
    return 0;
}

uint32_t TGUnZipThread::ExpandEncrypted(const TGzHeaderInfo& info, int64_t fileSize,
                                        int64_t dataLength) {
    // An encrypted copy with no cipher given cannot be read, so it is reported as a decryption
    // error.
    if (!FCrypting)
        return esError | ekDecrypt;
    FCrypting->SetKeyMode(info.KeyMode);
    ReportProgress(acDecrypt, false, -fileSize);
    // The decrypted deflate data is staged in an intermediate stream, created with the source's
    // size, before it is inflated.
    std::unique_ptr<TStream> plain = CreateIntermediate(fileSize, "encrypt.tmp");
    if (!plain)
        return esError | ekCreate;
    TOpResult result = FCrypting->DecryptStreamPiped(*sSource, plain.get(), dataLength, true,
                                                     [this] { return UserBreak(); });
    if (result == orUserBreak)
        return ekUserBreak;
    if (result != orOk)
        return esError | ekDecrypt;
    ReportProgress(acUnCompress, false, -dataLength);
    plain->SetPosition(0);
    // The intermediate stream holds only deflate data (the trailer stays behind in the source), so
    // its whole size is the length to inflate. No trailer CRC check follows on this path.
    return InflateStream(*plain, sDest, true, plain->Size());
}

} // namespace tx

namespace tx {

uint32_t TGUnZipThread::ExpandMembers(const TGzHeaderInfo& info) {
    ReportProgress(acUnCompress, false, -static_cast<int64_t>(info.UncompressedSize));
    // Starting at 0 re-reads the first member's header, which Execute already consumed.
    int64_t position = 0;
    try {
        // The output size is unknown before expanding, so the source size decides whether
        // write-behind is used.
        TWorkerOutput output(sDest, FBufSize, sSource->Size() >= kWriteBehindFrom,
                             [this](int error) { SetSysError(error); });
        do {
            sSource->SetPosition(position);
            TGzHeaderInfo member;
            if (uint32_t rc = ReadGzMemberHeader(*sSource, member))
                return rc;
            if (member.KeyMode >= 0)
                return esError | ekCorrupt; // an encrypted member inside a plain file
            if (uint32_t rc = ExpandMember(position, output))
                return rc;
        } while (!OnlyZerosFrom(position));
        return output.Finish();
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekRead;
    }
}

uint32_t TGUnZipThread::ExpandMember(int64_t& position, TWorkerOutput& output) {
    TRawInflate inflater;
    const int64_t dataStart = sSource->Position();
    int64_t fed = 0;
    uint64_t total = 0;
    uint32_t crc = 0;
    for (auto result = TRawInflate::irMore; result != TRawInflate::irEnd;) {
        WaitIfPaused();
        // A full buffer is read, which may run past the member's deflate data into its trailer and
        // the next member; the position is corrected after the loop.
        if (inflater.InputLeft() == 0) {
            size_t got = sSource->Read(FBuffer.data(), FBufSize);
            // No bytes before the deflate stream's end means the file is cut off inside the
            // member.
            if (got == 0)
                return esError | ekCorrupt; // the file ends inside the member
            fed += static_cast<int64_t>(got);
            CTotal += static_cast<int64_t>(got);
            inflater.SetInput(FBuffer.data(), got);
        }
        size_t produced = 0;
        result = inflater.Inflate(output.Buffer(), output.BufSize(), produced);
        if (result == TRawInflate::irCorrupt)
            return esError | ekCorrupt;
        total += produced;
        if (produced > 0) {
            crc = Crc32(crc, output.Buffer(), produced);
            ReportProgress(acUnCompress, true, UTotal + static_cast<int64_t>(produced));
            if (uint32_t rc = output.Put(produced))
                return rc;
        }
        UTotal += static_cast<int64_t>(produced);
        if (UserBreak())
            return ekUserBreak;
    }
    uint8_t trailer[gzTrailerSize];
    // The trailer starts where the inflater stopped consuming. For example, data at 30, 4096 bytes
    // fed and 100 unused puts it at 4026.
    sSource->SetPosition(dataStart + fed - static_cast<int64_t>(inflater.InputLeft()));
    if (sSource->Read(trailer, sizeof trailer) < sizeof trailer)
        return esError | ekCorrupt;
    if (Get32(trailer) != crc || Get32(trailer + 4) != (total & 0xFFFFFFFF))
        return esError | ekCorrupt;
    // Appends this member's CRC over total bytes to the running CRC of everything expanded before
    // it.
    FCrc = Crc32Combine(FCrc, crc, total); // the whole output's, without a second pass
    position = sSource->Position();
    return 0;
}

// Reads from position to the end of the file. It returns true on an empty remainder too, and
// leaves the stream wherever it stopped, so callers set the position again.
bool TGUnZipThread::OnlyZerosFrom(int64_t position) {
    sSource->SetPosition(position);
    for (;;) {
        size_t got = sSource->Read(FBuffer.data(), FBufSize);
        if (got == 0)
            return true;
        if (std::any_of(FBuffer.data(), FBuffer.data() + got, [](uint8_t b) { return b != 0; }))
            return false;
    }
}

} // namespace tx
