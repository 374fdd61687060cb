/*
 * Implements the shared stream helpers and two concrete streams: one over a growable byte vector
 * and one over a file descriptor. The base Size and Position helpers work only through the virtual
 * Seek, so they serve any derived stream. ReadBuffer and WriteBuffer turn any short transfer into
 * EStreamError. The descriptor stream retries interrupted calls and loops until the full count
 * moves. A write failure is returned as a short count, with its errno kept for LastWriteError,
 * when some bytes were already written or the code means the medium is full; any other failure
 * raises.
 */
#include "formats/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

[[noreturn]] void RaiseErrno(int code) {
    throw EStreamError(std::strerror(code), code);
}

// These codes count as a full medium, so THandleStream::Write reports them as a short count
// instead of raising.
bool IsDiskFull(int code) {
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

} // namespace

// Finds the length by seeking to the end and then restoring the caller's position.
int64_t TStream::Size() {
    int64_t pos = Position();
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    SetPosition(pos);
    return size;
}

void TStream::ReadBuffer(void* buffer, size_t count) {
    if (Read(buffer, count) != count)
        throw EStreamError("Stream read error", EIO);
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
    if (Write(buffer, count) != count)
        throw EStreamError("Stream write error", ENOSPC);
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    // pos_ may lie past the end after a Seek, and then nothing is read; with 10 bytes, pos_ 7 and
    // count 5, n is 3.
    size_t n = pos_ < data_.size() ? std::min(count, data_.size() - pos_) : 0;
    if (n > 0)
        std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0)
        return 0;
    // Writing past the end grows the vector, and resize zero-fills any gap between the old end and
    // pos_.
    if (pos_ + count > data_.size())
        data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? static_cast<int64_t>(pos_)
                                                      : static_cast<int64_t>(data_.size());
    // A negative target raises EINVAL; a target past the end is allowed.
    if (base + offset < 0)
        RaiseErrno(EINVAL);
    pos_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(pos_);
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    // Shrinking clamps the position so it stays within the data.
    pos_ = std::min(pos_, data_.size());
}

THandleStream::~THandleStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

size_t THandleStream::Read(void* buffer, size_t count) {
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, count - done);
        // An interrupted call is retried without counting anything.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseErrno(errno);
        // End of file ends the loop with a short count.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t THandleStream::Write(const void* buffer, size_t count) {
    const auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 is taken as ENOSPC.
        if (n <= 0) {
            int code = n < 0 ? errno : ENOSPC;
            if (done == 0 && !IsDiskFull(code))
                RaiseErrno(code);
            lastWriteError_ = code;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                    : SEEK_END;
    off_t pos = ::lseek(fd_, offset, whence);
    if (pos < 0)
        RaiseErrno(errno);
    return pos;
}

int64_t THandleStream::Size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        RaiseErrno(errno);
    return st.st_size;
}

void THandleStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, size) != 0)
        RaiseErrno(errno);
}

} // namespace tx
