/*
 * Implements the single-file transfer worker. Start queues Run on the shared worker threads, and
 * RunHere runs it on the caller's thread. Run calls Execute (OpenFiles, CopyFileData, FinishFile),
 * turns any exception into a transfer code, closes the streams, and lets FinishThread publish the
 * result through FDone. Data moves inside the kernel with copy_file_range when both ends are
 * handle streams and write-through is off; otherwise a buffered read/write loop also keeps the
 * CRC-32 and the running totals. Every buffer loop waits on the pause event first and checks the
 * cancel flag after each block.
 */
#include "formats/ExtFileTools/CopyThread.h"
#include "formats/ExtFileTools/WorkerThreads.h"

#include "formats/Crc32.h"
#include "formats/ExtFileStream.h"
#include "formats/PathUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace tx {

namespace {

// TMPDIR is used only when it is set, non-empty and an existing folder. The result always ends in
// a delimiter, so TTempFileStream can append a file name directly.
std::string SystemTempDir() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env && DirectoryExists(env) ? env : "/tmp";
    return IncludeTrailingPathDelimiter(dir);
}

// A regular file with no other name (not a link to one, nor a hard link that the
// destination stream replaces) has that name.
bool RegularFileAt(const std::string& path) {
    // lstat does not follow a symbolic link, so a link at the name fails S_ISREG. A count of one
    // link rules out hard-linked files.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// EFBIG, a file grown past its size limit, is reported as low disk space like ENOSPC and EDQUOT.
bool IsDiskFull(int code) {
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

// Copies up to count bytes between the files' positions inside the kernel: the bytes
// copied (fewer at the end of the source); code is the errno that stopped it, or 0.
size_t KernelCopy(int in, int out, size_t count, int& code) {
    size_t done = 0;
    code = 0;
    // copy_file_range may copy fewer bytes than asked, so it is called again until done. A return
    // of 0 is the end of the source, and EINTR is retried. The null offsets advance both files'
    // own positions, so a CopyBlocks fallback continues from exactly where the kernel stopped.
    while (done < count) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, count - done, 0);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            code = errno;
            break;
        }
    }
    return done;
}

// A temporary file created new (never through an existing file or link) under the given
// name, or a unique name beginning with it when that is taken; deleted when freed.
class TTempFileStream : public THandleStream {
public:
    // O_EXCL never opens an existing file or follows a link. Only when the exact name is taken is
    // a six-X suffix added for mkostemp to make unique. Any other failure of the first open is
    // thrown at once.
    TTempFileStream(const std::string& dir, const std::string& name) : path_(dir + name) {
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            path_ += ".XXXXXX";
            fd = ::mkostemp(path_.data(), O_CLOEXEC);
        }
        if (fd < 0) {
            int code = errno;
            throw EStreamError(SystemErrorText(code), code);
        }
        SetHandle(fd);
    }
    // Removes the name when the stream is freed, so the intermediate data does not outlive its
    // use.
    ~TTempFileStream() override { ::unlink(path_.c_str()); }

private:
    std::string path_;
};

} // namespace

// zcDefault and any value outside the enum map to Z_DEFAULT_COMPRESSION. zcNone gives level 0,
// stored data.
int ZlibLevel(TZCompressionLevel level) {
    switch (level) {
    case zcNone:
        return Z_NO_COMPRESSION;
    case zcFastest:
        return Z_BEST_SPEED;
    case zcMax:
        return Z_BEST_COMPRESSION;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

// The buffer holds at least one byte: with a size of 0 the loops would ask for 0 bytes, get 0
// bytes and never shrink what is left. FBufSize is read back from the clamped buffer.
TCopyThread::TCopyThread(std::string ASourceName, std::string ADestName, size_t ABufSize)
    : SourceName(std::move(ASourceName)), DestName(std::move(ADestName)),
      SourceNameXL(LongPathName(SourceName)), DestNameXL(LongPathName(DestName)),
      fTmpDir(SystemTempDir()), FBuffer(std::max<size_t>(ABufSize, 1)), FBufSize(FBuffer.size()) {}

// Sets the cancel flag and the event so that a paused worker wakes, sees the break and ends before
// the wait. Detaching the lent cipher drops its pointers to this worker's event and handler. A
// handle never taken by a destination stream is closed here.
TCopyThread::~TCopyThread() {
    if (FStarted) {
        FUserBreak = true;
        FEvent.Set();
    }
    WaitFor();
    SetCipher(nullptr);
    if (FDestHandle >= 0)
        ::close(FDestHandle);
}

void TCopyThread::Start() {
    if (FStarted)
        return;
    FStarted = true;
    auto end = std::make_shared<Internal::TJobEnd>();
    // The job holds its own reference to end, so it can still signal after the worker it ran has
    // been freed.
    Internal::TWorkerThreads::Instance().Run([this, end] {
        Run();
        // Once Done the worker may be freed: only the shared end is used after Run.
        end->Signal();
    });
    FRunEnd = std::move(end);
}

// No FRunEnd is made, so WaitFor returns at once. Done is already true when this returns.
void TCopyThread::RunHere() {
    if (FStarted)
        return;
    FStarted = true;
    Run();
}

void TCopyThread::WaitFor() {
    if (FRunEnd)
        FRunEnd->Wait();
}

bool TCopyThread::WaitFor(std::chrono::milliseconds timeout) {
    // Without FRunEnd (never started, or run with RunHere) the worker counts as finished.
    return !FRunEnd || FRunEnd->WaitFor(timeout);
}

// Results leave the thread only as codes. A stream error keeps its errno, another exception keeps
// its message, and both become read errors. The streams are closed whatever happened, before Done
// is set.
void TCopyThread::Run() {
    uint32_t code;
    try {
        code = Execute();
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        code = esError | ekRead;
    } catch (const std::exception& e) {
        FSysErrMsg = e.what();
        code = esError | ekRead;
    }
    CloseStreams();
    FinishThread(code);
}

void TCopyThread::SetNoWriteCache(bool v) {
    // Sequential scan is always kept. Write-through adds O_DSYNC to the destination and also makes
    // CopyFileData take the block path.
    FWriteMode = wmSequentialScan | (v ? wmWriteThrough : 0);
}

void TCopyThread::SetTempDir(const std::string& dir) {
    fTmpDir =
        !dir.empty() && DirectoryExists(dir) ? IncludeTrailingPathDelimiter(dir) : SystemTempDir();
}

// A handle given earlier is closed first so it does not leak.
void TCopyThread::SetDestHandle(int fd) {
    if (FDestHandle >= 0)
        ::close(FDestHandle);
    FDestHandle = fd;
}

void TCopyThread::SetOnProgress(TFileProgressEvent handler) {
    FOnProgress = std::move(handler);
    if (FCrypting)
        FCrypting->SetOnProgress(FOnProgress);
}

void TCopyThread::SetPaused(bool paused) {
    // Reset makes WaitIfPaused block, and Set releases it. The cipher shares FEvent, so it pauses
    // too.
    if (Done() || paused == FPaused.load())
        return;
    FPaused = paused;
    if (paused)
        FEvent.Reset();
    else
        FEvent.Set();
}

// Only sets the flag: a paused worker sees it after SetPaused(false) resumes it.
void TCopyThread::CancelThread() {
    FUserBreak = true;
}

void TCopyThread::SetCipher(TEncryption* cipher) {
    // The old cipher is detached first, so it no longer holds this worker's event or handler.
    if (FCrypting) {
        FCrypting->SetEvent(nullptr);
        FCrypting->SetOnProgress({});
    }
    FCrypting = cipher;
    if (FCrypting) {
        FCrypting->SetEvent(&FEvent);
        FCrypting->SetOnProgress(FOnProgress);
    }
}

uint32_t TCopyThread::Execute() {
    if (uint32_t rc = OpenFiles())
        return rc;
    // The first report passes the size negated, as CompareStreams does. Later reports pass the
    // running total.
    ReportProgress(acCopy, false, -SourceFileData.FileSize);
    if (uint32_t rc = CopyFileData(SourceFileData.FileSize))
        return rc;
    return FinishFile();
}

void TCopyThread::FinishThread(uint32_t code) {
    WaitIfPaused();
    // The ratio is rounded to the nearest thousandth: CTotal 1 and UTotal 3 give (1000 + 1) / 3 =
    // 333. An empty input leaves -1.
    if (FCompress && UTotal > 0)
        FRatio = static_cast<int>((1000 * CTotal + UTotal / 2) / UTotal);
    if (FSysError != 0)
        FSysErrMsg = SystemErrorText(FSysError);
    // A zero code stays zero. Only failures get the operation bits in FErrFlag.
    if (code != 0)
        FError = code | FErrFlag;
    // The release store pairs with the acquire load in Done, so a caller that sees Done also sees
    // FError, FSysErrMsg and FRatio.
    FDone.store(true, std::memory_order_release);
}

void TCopyThread::ReportProgress(TFileAction action, bool speedLimit, int64_t count) {
    if (!FOnProgress)
        return;
    FOnProgress(action, count, speedLimit);
}

std::unique_ptr<TStream> TCopyThread::CreateDestStream() {
    // FCreateMode is the rights for a newly created file. The share mode 0 is accepted and
    // ignored.
    return std::make_unique<TWriteFileStream>(DestNameXL, FOverwrite, FWriteMode, 0, FCreateMode);
}

void TCopyThread::CloseStreams() {
    // The raw pointers are cleared before the owned streams are freed; freeing them closes the
    // files and deletes any temporary file.
    sSource = nullptr;
    sDest = nullptr;
    FOwnedSource.reset();
    FOwnedDest.reset();
}

uint32_t TCopyThread::OpenFiles() {
    if (uint32_t rc = OpenSource())
        return rc;
    return CreateDestination();
}

uint32_t TCopyThread::OpenSource() {
    // Opened first, then read through the open file: its name is looked up once.
    try {
        FOwnedSource = std::make_unique<TExtFileStream>(SourceNameXL, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError& e) {
        // stat tells a missing source (not found) from one that exists but cannot be opened. A
        // folder gets the EISDIR text instead of the open message.
        struct stat st {};
        if (::stat(SourceNameXL.c_str(), &st) != 0)
            return esError | ekNotFound;
        if (DestNameXL.empty())
            return esError | ekCreate;
        FSysErrMsg = S_ISDIR(st.st_mode) ? SystemErrorText(EISDIR) : std::string(e.what());
        return esError | ekOpen;
    }
    int fd = static_cast<THandleStream*>(FOwnedSource.get())->Handle();
    // The data is read from the opened descriptor, so it describes the file actually being copied.
    if (!GetHandleData(fd, SourceNameXL, SourceFileData))
        return esError | ekNotFound;
    if (DestNameXL.empty())
        return esError | ekCreate;
    if (SourceFileData.FileAttr & faDirectory) {
        FSysErrMsg = SystemErrorText(EISDIR);
        return esError | ekOpen;
    }
    sSource = FOwnedSource.get();
    return 0;
}

uint32_t TCopyThread::CreateDestination() {
    if (FDestHandle >= 0) {
        // std::exchange leaves -1 behind so the destructor does not close the handle again.
        // FNewDest later selects UpdateNewHandleAttr.
        FOwnedDest = std::make_unique<THandleStream>(std::exchange(FDestHandle, -1));
        sDest = FOwnedDest.get();
        FNewDest = true;
        return 0;
    }
    // Only a single-named regular file gets its attributes reset. A link or a hard-linked file is
    // replaced by the stream, so its shared target is left alone. CloseStreams on failure also
    // closes the source opened before.
    if (FOverwrite && RegularFileAt(DestNameXL)) {
        if (int rc = SetFileAttr(DestNameXL, faArchive, false)) {
            SetSysError(rc);
            CloseStreams();
            return esError | ekAttributes;
        }
    }
    try {
        FOwnedDest = CreateDestStream();
        sDest = FOwnedDest.get();
    } catch (const EStreamError& e) {
        FSysErrMsg = e.what();
        CloseStreams();
        return esError | ekCreate;
    }
    return 0;
}

void TCopyThread::UpdateCrc(const uint8_t* data, size_t count) {
    FCrc = Crc32(FCrc, data, count);
}

uint32_t TCopyThread::WriteOut(TStream& dest, const void* data, size_t count) {
    int sysError = 0;
    uint32_t rc = WriteWhole(dest, data, count, sysError);
    if (rc != 0)
        SetSysError(sysError);
    return rc;
}

uint32_t WriteWhole(TStream& dest, const void* data, size_t count, int& sysError) {
    try {
        // A short write without an exception is still reported as a full disk, with ENOSPC.
        if (dest.Write(data, count) < count) {
            sysError = ENOSPC;
            return esError | ekDiskFull;
        }
    } catch (const EStreamError& e) {
        sysError = e.ErrorCode;
        return esError | (IsDiskFull(e.ErrorCode) ? ekDiskFull : ekWrite);
    }
    return 0;
}

// Stops at the first short read, whether from an error or a source shorter than length. The CRC
// covers every block, even with no destination, which reports acPrepare instead of acCopy.
// ekUserBreak is returned without esError.
uint32_t TCopyThread::CopyBlocks(TStream& source, TStream* dest, bool speedLimit, int64_t length) {
    uint32_t rc = 0;
    for (int64_t left = length; left > 0 && rc == 0;) {
        WaitIfPaused();
        // For 1,200,000 bytes with a 524,288-byte buffer the reads are 524,288, 524,288 and
        // 151,424.
        size_t want = static_cast<size_t>(std::min<int64_t>(left, FBufSize));
        size_t got = 0;
        try {
            got = source.Read(FBuffer.data(), want);
        } catch (const EStreamError& e) {
            SetSysError(e.ErrorCode);
        }
        if (got < want) {
            rc = esError | ekRead;
            break;
        }
        UTotal += static_cast<int64_t>(got);
        ReportProgress(dest ? acCopy : acPrepare, speedLimit, UTotal);
        UpdateCrc(FBuffer.data(), got);
        if (dest)
            rc = WriteOut(*dest, FBuffer.data(), got);
        left -= static_cast<int64_t>(got);
        if (rc == 0 && UserBreak())
            rc = ekUserBreak;
    }
    // A plain copy compresses nothing, so the compressed total equals the uncompressed one.
    CTotal = UTotal;
    return rc;
}

uint32_t TCopyThread::CopyFileData(int64_t length) {
    auto* in = dynamic_cast<THandleStream*>(sSource);
    auto* out = dynamic_cast<THandleStream*>(sDest);
    // The kernel path needs both descriptors and buffered writes. It does not update the CRC.
    if (!in || !out || (FWriteMode & wmWriteThrough) != 0)
        return CopyBlocks(*sSource, sDest, true, length);
    int64_t left = length;
    while (left > 0) {
        WaitIfPaused();
        size_t want = static_cast<size_t>(std::min<int64_t>(left, FBufSize));
        int code = 0;
        size_t got = KernelCopy(in->Handle(), out->Handle(), want, code);
        UTotal += static_cast<int64_t>(got);
        left -= static_cast<int64_t>(got);
        CTotal = UTotal;
        // The kernel could not copy these files, or met an error: read and write carry
        // on from where it stopped and meet the error themselves.
        if (code != 0)
            return CopyBlocks(*sSource, sDest, true, left);
        ReportProgress(acCopy, true, UTotal);
        // A short copy with no error means the source ended before its recorded size.
        if (got < want)
            return esError | ekRead;
        if (UserBreak())
            return ekUserBreak;
    }
    return 0;
}

uint32_t TCopyThread::CompareStreams(TStream& first, TStream& second, bool speedLimit) {
    int64_t size = first.Size();
    ReportProgress(acVerify, speedLimit, -size);
    // Streams of different sizes fail before any data is read.
    if (size != second.Size())
        return esError | ekSize;
    first.SetPosition(0);
    second.SetPosition(0);
    // A second buffer of the same size holds the other stream's block.
    TTransferBuffer other(FBufSize);
    for (int64_t done = 0; done < size;) {
        WaitIfPaused();
        size_t want = static_cast<size_t>(std::min<int64_t>(size - done, FBufSize));
        auto readFully = [&](TStream& s, uint8_t* buf) {
            try {
                return s.Read(buf, want) == want;
            } catch (const EStreamError& e) {
                SetSysError(e.ErrorCode);
                return false;
            }
        };
        if (!readFully(first, FBuffer.data()))
            return esError | ekRead;
        // esError2 marks a failed read of the second stream, and esError one of the first.
        if (!readFully(second, other.data()))
            return esError2 | ekRead;
        done += static_cast<int64_t>(want);
        ReportProgress(acVerify, speedLimit, done);
        if (UserBreak())
            return ekUserBreak;
        if (std::memcmp(FBuffer.data(), other.data(), want) != 0)
            return esError | ekContent;
    }
    return 0;
}

uint32_t TCopyThread::FinishFile() {
    return FinishFile(SourceFileData.FileAttr, SourceFileData.TimeStamps);
}

uint32_t TCopyThread::FinishFile(uint32_t attributes, const TFileTimestamps& times) {
    // Times and modes go to the open file: its name can be swapped for a link meanwhile.
    auto* handle = dynamic_cast<THandleStream*>(sDest);
    // -1 when the destination stream has no descriptor; ApplyFileData then works on the name.
    uint32_t rc = ApplyFileData(handle ? handle->Handle() : -1, attributes, times);
    CloseStreams();
    return rc;
}

// To the open file fd, or (fd < 0) to the destination's name unless a link has it.
uint32_t TCopyThread::ApplyFileData(int fd, uint32_t attributes, const TFileTimestamps& times) {
    const std::string& path = DestNameXL;
    if (FCopyTimeStamp) {
        int rc = fd >= 0 ? SetHandleTimestamps(fd, times, FCheckTime, FCopyCrTm)
                         : SetFileTimestamps(path, times, FCheckTime, false, FCopyCrTm);
        if (rc != 0) {
            SetSysError(rc);
            return esWarning | ekTimestamp;
        }
    }
    // With no descriptor, a reparse point at the name gets no mode or attributes.
    if (!FCopyAttr || (fd < 0 && IsReparsePoint(path)))
        return 0;
    // The owner keeps write permission here; the read-only attribute decides it below.
    mode_t mode = SourceFileData.FileMode == 0 ? 0 : SourceFileData.FileMode | S_IWUSR;
    uint32_t wanted = FResetArchive ? attributes & ~faArchive : attributes;
    int rc = fd >= 0 ? SetHandleMode(fd, mode) : SetFileMode(path, mode);
    if (rc == 0 && fd >= 0 && FNewDest && mode != 0)
        rc = UpdateNewHandleAttr(fd, path, mode, wanted);
    else if (rc == 0)
        rc = fd >= 0 ? UpdateHandleAttr(fd, path, wanted) : UpdateFileAttr(path, wanted, false);
    if (rc != 0) {
        SetSysError(rc);
        return esWarning | ekAttributes;
    }
    return 0;
}

std::unique_ptr<TStream> TCopyThread::CreateIntermediate(int64_t size, const std::string& name) {
    // Exactly 1,048,576 bytes stay in memory, and 1,048,577 go to a temporary file. The caller
    // must check for null.
    if (size <= kMaxMemoryIntermediate)
        return std::make_unique<TMemoryStream>();
    try {
        return std::make_unique<TTempFileStream>(fTmpDir, name);
    } catch (const EStreamError& e) {
        FSysErrMsg = e.what();
        return nullptr;
    }
}

} // namespace tx
