/*
 * Opens or creates archive files and turns every failed or short write into EWriteFileStreamError.
 */
#include "formats/zip/TZipStream.h"

#include "formats/FileErrors.h"

#include <cerrno>

namespace tx {

std::unique_ptr<TZipStream> TZipStream::OpenRead(const std::string& FileName) {
    return std::make_unique<TZipStream>(FileName, fmOpenRead | fmShareDenyNone);
}

std::unique_ptr<TZipStream> TZipStream::Create(const std::string& FileName) {
    return std::make_unique<TZipStream>(FileName, fmCreate);
}

size_t TZipStream::Write(const void* Buffer, size_t Count) {
    size_t done = 0;
    try {
        done = TExtFileStream::Write(Buffer, Count);
    } catch (const EStreamError& e) {
        // Stream errors keep their system code and get its text as the message.
        throw EWriteFileStreamError(SystemErrorText(e.ErrorCode), e.ErrorCode);
    }
    if (done != Count) {
        // A short write with no recorded error is taken as a full disk, ENOSPC.
        int code = LastWriteError() ? LastWriteError() : ENOSPC;
        throw EWriteFileStreamError(SystemErrorText(code), code);
    }
    return done;
}

} // namespace tx
