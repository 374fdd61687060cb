/*
 * Writes an archive as one file or as fixed-size segments through a forward-only stream.
 * TSegmentWriter counts FPos within the current segment and opens the next file through
 * CreateSegment when the current one is full. At Finish it renames the last segment to the archive
 * name. MarkHeader records where a header starts so Patch can rewrite it later; if the writer has
 * moved on, FMarked keeps the marked segment open for that.
 */
#include "formats/zip/ZipSegmentWriter.h"

#include "formats/ExtFileStream.h"
#include "formats/FileErrors.h"
#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx::Internal {

namespace {

constexpr uint64_t kMinSegment = 65536;

// A segment file whose write failures raise EWriteFileStreamError.
class TSegmentFile : public THandleStream {
public:
    explicit TSegmentFile(int fd) : THandleStream(fd) {}
    using THandleStream::Write;
    size_t Write(const void* Buffer, size_t Count) override {
        size_t done = THandleStream::Write(Buffer, Count);
        if (done != Count) {
            // A short write with no recorded error is reported as a full disk.
            int code = LastWriteError() ? LastWriteError() : ENOSPC;
            throw EWriteFileStreamError(SystemErrorText(code), code);
        }
        return done;
    }
};

// Opens the file for writing, emptied, never through a link: a name held by anything but
// a regular file with one name fails with ELOOP.
std::unique_ptr<THandleStream> CreateSegment(const std::string& name) {
    // O_NONBLOCK keeps open from waiting on a special file, and O_TRUNC is left out so a file
    // refused by the checks below is not emptied. The file is truncated only after it passes them.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    int code = fd < 0 ? errno : 0;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1))
        code = ELOOP;
    else if (fd >= 0 && (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
                         ::ftruncate(fd, 0) != 0))
        code = errno;
    if (code != 0) {
        if (fd >= 0)
            ::close(fd);
        throw EExtFileStreamError("Cannot create file \"" + name + "\". " + SystemErrorText(code),
                                  code);
    }
    return std::make_unique<TSegmentFile>(fd);
}

} // namespace

TSegmentWriter::TSegmentWriter(std::string ZipName, uint64_t SegmentSize)
    : FZipName(std::move(ZipName)),
      FSegSize(SegmentSize == 0 ? 0 : std::max(SegmentSize, kMinSegment)) {
    FOut = CreateSegment(CurrentName());
    // A split archive starts with the spanning marker, also when it stays one segment:
    // tools that join segments rely on it.
    if (FSegSize != 0) {
        std::string marker;
        ZipFormat::Put32(marker, ZipFormat::kSpanMarker);
        Write(marker.data(), marker.size());
    }
}

TSegmentWriter::~TSegmentWriter() = default;

std::string TSegmentWriter::CurrentName() const {
    return FSegSize == 0 ? FZipName : SegmentFileName(FZipName, FSegment);
}

size_t TSegmentWriter::Read(void*, size_t) {
    throw EStreamError("Stream read error", EBADF);
}

void TSegmentWriter::SetSize(int64_t) {
    throw EStreamError("Stream seek error", ESPIPE);
}

int64_t TSegmentWriter::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset != 0 || Origin != TSeekOrigin::soCurrent)
        throw EStreamError("Stream seek error", ESPIPE);
    return static_cast<int64_t>(FPos);
}

void TSegmentWriter::NextSegment() {
    // Only the first switch after MarkHeader keeps the marked file open; later switches close
    // theirs.
    if (FSegment == FMarkSegment && !FMarked)
        FMarked = std::move(FOut);
    FOut.reset();
    ++FSegment;
    FPos = 0;
    FOut = CreateSegment(CurrentName());
}

size_t TSegmentWriter::Write(const void* Buffer, size_t Count) {
    const auto* p = static_cast<const char*>(Buffer);
    size_t left = Count;
    while (left > 0) {
        // The next segment opens only when more bytes come, so a full last segment is what Finish
        // renames. For example, with size 65536, FPos 65530 and 10 bytes, 6 go here and the other
        // 4 open the next file.
        if (FSegSize != 0 && FPos == FSegSize)
            NextSegment();
        size_t take = FSegSize == 0 ? left : std::min<uint64_t>(left, FSegSize - FPos);
        FOut->Write(p, take);
        p += take;
        left -= take;
        FPos += take;
    }
    return Count;
}

void TSegmentWriter::EnsureRoom(uint64_t n) {
    // At FPos 0 a new segment would give no more room, so an oversized record is split rather than
    // leaving empty files. Patch writes into one file, so a header that will be patched needs
    // EnsureRoom first.
    if (FSegSize != 0 && FPos + n > FSegSize && FPos > 0)
        NextSegment();
}

void TSegmentWriter::MarkHeader() {
    FMarked.reset();
    FMarkSegment = FSegment;
    FMarkPos = FPos;
}

void TSegmentWriter::Patch(uint64_t Pos, const std::string& Bytes) {
    THandleStream& target = FMarkSegment == FSegment ? *FOut : *FMarked;
    int64_t back = target.Position();
    target.SetPosition(static_cast<int64_t>(FMarkPos + Pos));
    target.Write(Bytes.data(), Bytes.size());
    target.SetPosition(back);
}

void TSegmentWriter::Finish() {
    if (FFinished)
        return;
    FFinished = true;
    FMarked.reset();
    FOut.reset();
    // FFinished is already set, so a failed rename is not retried. For "b.zip" in three segments,
    // "b.z03" becomes "b.zip".
    if (FSegSize != 0 && std::rename(CurrentName().c_str(), FZipName.c_str()) != 0) {
        int code = errno;
        throw EStreamError("Cannot rename \"" + CurrentName() + "\". " + std::strerror(code), code);
    }
}

} // namespace tx::Internal
