#include "formats/ExtFileStream.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

int OpenFlags(uint16_t mode) {
    if ((mode & 0xFF00) == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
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

bool IsLink(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens what has the name for writing (creating a file where nothing has it), never
// through a link: -1 with ELOOP when a link has the name, or with EMLINK when a regular
// file there has other names too (hard links). A regular file is emptied; another kind of
// entry (a device) is written as it is. An empty file is left alone: truncating it would
// make ext4 write its new data out at close, as for a file rewritten in place.
int OpenExisting(const std::string& name, int flags, mode_t rights) {
    int fd = ::open(name.c_str(), flags | O_CREAT | O_NONBLOCK, rights);
    if (fd < 0)
        return -1;
    struct stat st {};
    int code = 0;
    if (::fstat(fd, &st) != 0)
        code = errno;
    else if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        code = EMLINK;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0))
        code = errno;
    if (code == 0)
        return fd;
    ::close(fd);
    errno = code;
    return -1;
}

// Opens a destination for writing, never through a link: without overwrite the name
// must be free; with overwrite a link at the name, or a file that has other names too,
// is removed and a new file created in its place.
int OpenDestination(const std::string& name, bool overwrite, int flags, mode_t rights) {
    flags |= O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    if (!overwrite)
        return ::open(name.c_str(), flags | O_CREAT | O_EXCL, rights);
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = OpenExisting(name, flags, rights);
        if (fd >= 0 || (errno != EMLINK && !(errno == ELOOP && IsLink(name))))
            return fd;
        if (::unlink(name.c_str()) != 0 && errno != ENOENT)
            return -1;
        fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL, rights);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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
                                   uint16_t, mode_t rights) {
    int fd =
        OpenDestination(fileName, overwrite, (writeMode & wmWriteThrough) ? O_DSYNC : 0, rights);
    if (fd < 0) {
        int code = errno;
        throw EWriteFileStreamError(SystemErrorText(code), code);
    }
    if (writeMode & wmSequentialScan)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    SetHandle(fd);
}

} // namespace tx
