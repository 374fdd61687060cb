/*
 * Runs a decrypting copy. Without a cipher it falls back to TCopyThread's plain copy. With one, it
 * opens both files, reads the encrypted file's header, and decrypts the rest into the destination.
 * It then finishes the file with the time and attributes the header carries, falling back to the
 * source's own where the header has none.
 */
#include "formats/ExtFileTools/DecryptThread.h"

namespace tx {

TDecryptThread::TDecryptThread(std::string ASourceName, std::string ADestName,
                               TEncryption* AEncryption, size_t ABufSize)
    : TCopyThread(std::move(ASourceName), std::move(ADestName), ABufSize) {
    if (AEncryption) {
        FErrFlag = eoDecrypt;
        SetCipher(AEncryption);
    }
}

uint32_t TDecryptThread::Execute() {
    if (!FCrypting)
        return TCopyThread::Execute();
    if (uint32_t rc = OpenFiles())
        return rc;
    ReportProgress(acDecrypt, true, -SourceFileData.FileSize);
    TEncFileHeader header;
    if (!ReadEncFileHeader(*sSource, header))
        return ekRead;
    TOpResult result =
        DecryptEncFile(*FCrypting, header, *sSource, sDest, true, [this] { return UserBreak(); });
    if (result == orUserBreak)
        return ekUserBreak;
    if (result != orOk)
        return esError | ekDecrypt;
    TFileTimestamps times = SourceFileData.TimeStamps;
    // A header time of 0 means none, so the source's last write time is kept.
    if (header.Time != 0)
        times.LastWriteTime = UnixToFileTime(header.Time);
    // The header's attributes are used only when the header is extended; otherwise the encrypted
    // file's own attributes pass to the copy.
    uint32_t attributes = header.Extended ? header.Attributes : SourceFileData.FileAttr;
    return FinishFile(attributes, times);
}

} // namespace tx
