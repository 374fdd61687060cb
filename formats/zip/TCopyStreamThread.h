#pragma once
// Copies a byte range from the position of one stream to the position of another on a
// thread of its own (the zip reader joins the segments of a spanning entry with it).

#include "formats/CBFunctions.h"
#include "formats/Streams.h"
#include "platform/ManualResetEvent.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tx {

class TCopyStreamThread {
public:
    TCopyStreamThread(TStream& ASource, TStream& ADest, int64_t ALength, bool ASpeedLimit,
                      size_t ABufSize);
    ~TCopyStreamThread();
    TCopyStreamThread(const TCopyStreamThread&) = delete;
    TCopyStreamThread& operator=(const TCopyStreamThread&) = delete;

    void Start();
    void WaitFor();
    bool Done() const { return FDone.load(std::memory_order_acquire); }
    // 0 or a transfer error code with the operation bits of a copy.
    uint32_t ErrorCode() const { return FError; }
    const std::string& SysErrorMsg() const { return FSysErrMsg; }
    void SetOnProgress(TFileProgressEvent AHandler) { FOnSProgress = std::move(AHandler); }
    bool Paused() const { return FPaused.load(); }
    void SetPaused(bool APaused);
    // Stops the copy after the current buffer with "Terminated by user".
    void CancelThread() { FUserBreak.store(true); }

private:
    uint32_t Execute();

    TStream& sSource;
    TStream& sDest;
    int64_t FLength;
    size_t FBufSize;
    std::vector<uint8_t> FBuffer;
    TManualResetEvent FEvent{true};
    std::atomic<bool> FPaused{false};
    bool FSpeedLimit;
    TFileProgressEvent FOnSProgress;
    uint32_t FError = 0;
    std::string FSysErrMsg;
    int64_t FTotal = 0;
    std::atomic<bool> FUserBreak{false};
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

} // namespace tx
