#include "formats/ExtFileStream.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tx {

namespace {

int OpenFlags(uint16_t mode) {
    if ((mode & 0xFF00) == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC;
    switch (mode & 3) {
    case fmOpenWrite:
        return O_WRONLY;
    case fmOpenReadWrite:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

int OpenOrThrow(const std::string& fileName, uint16_t mode, mode_t rights) {
    int fd = ::open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, rights);
    if (fd < 0) {
        int code = errno;
        std::string pattern = (mode & 0xFF00) == fmCreate ? _("Cannot create file \"%s\". %s")
                                                          : _("Cannot open file \"%s\". %s");
        throw EExtFileStreamError(
            SafeFormat(pattern, {ExpandFileName(fileName), OsErrorMessage(code)}), code);
    }
    return fd;
}

} // namespace

std::string ExpandFileName(const std::string& fileName) {
    if (fileName.empty() || fileName[0] == PathDelim)
        return fileName;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return fileName;
    return ExpandRelativePath(cwd, fileName);
}

TExtFileStream::TExtFileStream(const std::string& fileName, uint16_t mode)
    : TExtFileStream(fileName, mode, 0666) {}

TExtFileStream::TExtFileStream(const std::string& fileName, uint16_t mode, mode_t rights)
    : THandleStream(OpenOrThrow(fileName, mode, rights)), FileName(fileName) {}

int TExtFileStream::Read(void* buffer, size_t count, size_t& actual) {
    actual = 0;
    try {
        actual = Read(buffer, count);
    } catch (const EStreamError& e) {
        return e.ErrorCode;
    }
    return 0;
}

int TExtFileStream::Write(const void* buffer, size_t count, size_t& actual) {
    actual = 0;
    try {
        actual = Write(buffer, count);
    } catch (const EStreamError& e) {
        return e.ErrorCode;
    }
    return actual < count ? LastWriteError() : 0;
}

TWriteFileStream::TWriteFileStream(const std::string& fileName, bool overwrite, uint32_t writeMode,
                                   uint16_t) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    if (writeMode & wmWriteThrough)
        flags |= O_DSYNC;
    int fd = ::open(fileName.c_str(), flags, 0666);
    if (fd < 0) {
        int code = errno;
        throw EWriteFileStreamError(SystemErrorText(code), code);
    }
    if (writeMode & wmSequentialScan)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    SetHandle(fd);
}

} // namespace tx
