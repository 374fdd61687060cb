#pragma once
// TCopyThread: the base of every single-file transfer worker. It runs on a worker thread
// of its own (taken from the idle transfer threads) and owns the transfer buffer, the pause event,
// the cancel flag, the running totals, the CRC-32, progress reporting and the result code; derived
// classes choose the procedure that Execute runs. The base itself makes a plain copy.
//
// Caller protocol: construct, set the options, Start(); poll Done() (or WaitFor()); read
// ErrorCode() and SysErrorMsg(); destroy. Free a worker only once it is Done: destroying
// a running worker cancels it, resumes it and waits for its end, but a derived class's
// members are gone by then. Results cross the thread as transfer error codes, never as
// exceptions. A worker handles one file and is never restarted.

#include "formats/AesLib.h"
#include "formats/CBFunctions.h"
#include "formats/ExtFileStream.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/Streams.h"
#include "platform/ManualResetEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tx {

namespace Internal {
class TJobEnd;
}

constexpr size_t kDefaultTransferBufSize = 524288;
// Intermediate data up to this size is kept in memory, larger data in a temporary file.
constexpr int64_t kMaxMemoryIntermediate = 1048576;

// A transfer buffer. Its bytes are left uncleared when it is allocated: a transfer only
// ever reads what it has put there, and clearing a large buffer would cost a small file
// more than its copy.
class TTransferBuffer {
public:
    explicit TTransferBuffer(size_t size)
        : data_(std::make_unique_for_overwrite<uint8_t[]>(size)), size_(size) {}
    uint8_t* data() { return data_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_;
};

// Compression levels of gzip copies and zip entries.
enum TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };
int ZlibLevel(TZCompressionLevel level);

// TCopyThread::WriteOut with the system error put in sysError, for a thread other than the
// worker's.
uint32_t WriteWhole(TStream& dest, const void* data, size_t count, int& sysError);

class TCopyThread {
public:
    TCopyThread(std::string ASourceName, std::string ADestName,
                size_t ABufSize = kDefaultTransferBufSize);
    virtual ~TCopyThread();
    TCopyThread(const TCopyThread&) = delete;
    TCopyThread& operator=(const TCopyThread&) = delete;

    // Starts the transfer on a worker thread; later calls do nothing.
    void Start();
    // Runs the whole transfer on the calling thread instead, for a small file, where
    // handing it to another thread and back costs more than the copy itself; Start and
    // later calls then do nothing. Nothing can pause or cancel it meanwhile.
    void RunHere();
    // Blocks until the worker has finished (returns at once when it never started).
    void WaitFor();
    // Blocks until the worker has finished or the time is up; true when it has finished
    // (or never started).
    bool WaitFor(std::chrono::milliseconds timeout);
    bool Done() const { return FDone.load(std::memory_order_acquire); }

    uint32_t ErrorType() const { return FErrFlag; }
    uint32_t ErrorCode() const { return FError; }
    const std::string& SysErrorMsg() const { return FSysErrMsg; }
    // Compressed size in thousandths of the uncompressed size; -1 when not computed.
    int Ratio() const { return FRatio; }

    // Options; set them before Start.
    bool CheckTime() const { return FCheckTime; }
    void SetCheckTime(bool v) { FCheckTime = v; }
    bool CopyAttr() const { return FCopyAttr; }
    void SetCopyAttr(bool v) { FCopyAttr = v; }
    bool CopyCreationTime() const { return FCopyCrTm; }
    void SetCopyCreationTime(bool v) { FCopyCrTm = v; }
    bool CopyPermissions() const { return FCopyAcl; }
    void SetCopyPermissions(bool v) { FCopyAcl = v; }
    bool CopyStorage() const { return FCopyStorage; }
    void SetCopyStorage(bool v) { FCopyStorage = v; }
    bool CopyAltStreams() const { return FCopyAltStreams; }
    void SetCopyAltStreams(bool v) { FCopyAltStreams = v; }
    bool CopyTimeStamp() const { return FCopyTimeStamp; }
    void SetCopyTimeStamp(bool v) { FCopyTimeStamp = v; }
    int VerifyDelay() const { return FMaxWait; }
    void SetVerifyDelay(int seconds) { FMaxWait = seconds; }
    bool Overwrite() const { return FOverwrite; }
    void SetOverwrite(bool v) { FOverwrite = v; }
    // The permissions a new destination file is created with (before the umask), until
    // FinishFile gives it the source's; 0666 by default.
    void SetCreateMode(mode_t mode) { FCreateMode = mode; }
    // Writes into this open file instead of opening the destination's name: a regular
    // file the caller has just made, new and empty, which the worker takes over and
    // closes. The destination's name then only names it (the hidden bit).
    void SetDestHandle(int fd);
    bool ResetArchiveBit() const { return FResetArchive; }
    void SetResetArchiveBit(bool v) { FResetArchive = v; }
    bool NoWriteCache() const { return (FWriteMode & wmWriteThrough) != 0; }
    void SetNoWriteCache(bool v);
    // The folder for temporary files, with trailing delimiter. An empty or missing
    // folder selects the system's temporary folder.
    const std::string& TempDir() const { return fTmpDir; }
    void SetTempDir(const std::string& dir);

    // The handler runs on the worker thread; it is also installed on the cipher.
    void SetOnProgress(TFileProgressEvent handler);

    // Pausing holds the worker before its next buffer and before it finishes.
    bool Paused() const { return FPaused.load(); }
    void SetPaused(bool paused);
    // Asks the worker to stop after the current buffer with "Terminated by user".
    virtual void CancelThread();

protected:
    // The transfer procedure; returns 0 or a transfer error code without operation bits.
    virtual uint32_t Execute();
    // Waits while paused, computes the ratio and the system-error text, adds the
    // operation bits to a failure code and marks the worker Done.
    virtual void FinishThread(uint32_t code);
    // Runs the handler (when there is one) on the worker thread.
    virtual void ReportProgress(TFileAction action, bool speedLimit, int64_t count);

    // The destination stream; a derived worker may write somewhere else.
    virtual std::unique_ptr<TStream> CreateDestStream();

    // OpenSource, then CreateDestination.
    uint32_t OpenFiles();
    // Reads the source's data and opens it; checks that there is a destination name.
    uint32_t OpenSource();
    // With Overwrite, resets the attributes of an existing destination, then creates it.
    uint32_t CreateDestination();
    // Copies exactly length bytes (to nowhere when dest is null), with the CRC.
    uint32_t CopyBlocks(TStream& source, TStream* dest, bool speedLimit, int64_t length);
    // Copies exactly length bytes from sSource to sDest like CopyBlocks, but inside the
    // kernel where both are files that allow it, and then without the CRC.
    uint32_t CopyFileData(int64_t length);
    // Raw inflate of at most length input bytes from the source's position, with the
    // CRC over the output; dest may be null (the output is then only counted).
    uint32_t InflateStream(TStream& source, TStream* dest, bool speedLimit, int64_t length);
    // The same over the rest of the source less its last 8 bytes (a gzip trailer).
    uint32_t InflateStream(TStream& source, TStream* dest, bool speedLimit);
    // Compares two streams from their start.
    uint32_t CompareStreams(TStream& first, TStream& second, bool speedLimit);
    // Applies time stamps, permissions and attributes to the destination (those given,
    // by default the source's), on its open handle where it has one, never through a
    // link at its name; then closes the streams.
    uint32_t FinishFile();
    uint32_t FinishFile(uint32_t attributes, const TFileTimestamps& times);

    // A store for intermediate data: memory up to kMaxMemoryIntermediate bytes, else a
    // new temporary file of that name in TempDir (a unique name beginning with it when
    // the name is taken), deleted when the stream is freed. Null (with FSysErrMsg set)
    // when the file cannot be created.
    std::unique_ptr<TStream> CreateIntermediate(int64_t size, const std::string& name);

    void WaitIfPaused() const { FEvent.Wait(); }
    bool UserBreak() const { return FUserBreak.load(std::memory_order_relaxed); }
    // Writes all bytes: 0, "Low disk space" for a short write or a full disk, "Could not
    // write to file" for another failure.
    uint32_t WriteOut(TStream& dest, const void* data, size_t count);
    // Attaches the cipher (lent, not owned): it shares the pause event and the handler.
    void SetCipher(TEncryption* cipher);
    void CloseStreams();
    void UpdateCrc(const uint8_t* data, size_t count);
    // Remembers errno for the system-error text.
    void SetSysError(int code) { FSysError = code; }

    TFileProgressEvent FOnProgress;
    bool FCheckTime = true;
    bool FCompress = false;
    int FSysError = 0;
    std::atomic<bool> FPaused{false};
    TManualResetEvent FEvent{true};
    uint32_t FError = 0;
    uint32_t FErrFlag = eoCopy;
    std::string FSysErrMsg;
    std::string SourceName, DestName;
    std::string SourceNameXL, DestNameXL;
    std::string fTmpDir;
    TFileData SourceFileData;
    TTransferBuffer FBuffer;
    TStream* sSource = nullptr;
    TStream* sDest = nullptr;
    std::unique_ptr<TStream> FOwnedSource, FOwnedDest;
    int FMaxWait = 5;
    uint32_t FWriteMode = wmSequentialScan;
    mode_t FCreateMode = 0666;
    size_t FBufSize;
    std::atomic<bool> FUserBreak{false};
    bool FCopyTimeStamp = true, FCopyAttr = true, FResetArchive = false, FCopyCrTm = false;
    bool FCopyStorage = false, FCopyAltStreams = false, FCopyAcl = false;
    bool FOverwrite = false, FVerify = false;
    TZCompressionLevel FCompLevel = zcDefault;
    uint32_t FCrc = 0;
    int64_t UTotal = 0, CTotal = 0;
    int FRatio = -1;
    TEncryption* FCrypting = nullptr;

private:
    void Run();
    uint32_t ApplyFileData(int fd, uint32_t attributes, const TFileTimestamps& times);

    std::shared_ptr<Internal::TJobEnd> FRunEnd; // set by Start
    int FDestHandle = -1;  // given by SetDestHandle, until the destination stream takes it
    bool FNewDest = false; // the destination stream writes into such a new file
    std::atomic<bool> FDone{false};
    bool FStarted = false;
};

} // namespace tx
