/*
 * Copies a fixed number of bytes from one stream to another, in buffer-sized chunks, on a worker
 * thread. Start launches Execute once; a nonzero result gains the eoCopy flag in FError before
 * FDone is published with release order. Before each chunk Execute waits on FEvent, which
 * SetPaused resets or sets.
 */
#include "formats/zip/TCopyStreamThread.h"

#include "formats/FileErrors.h"

#include <algorithm>
#include <cerrno>

namespace tx {

// A negative length becomes 0, so nothing is copied; the buffer holds at least one byte.
TCopyStreamThread::TCopyStreamThread(TStream& ASource, TStream& ADest, int64_t ALength,
                                     bool ASpeedLimit, size_t ABufSize)
    : sSource(ASource), sDest(ADest), FLength(std::max<int64_t>(ALength, 0)),
      FBufSize(std::max<size_t>(ABufSize, 1)), FBuffer(FBufSize), FSpeedLimit(ASpeedLimit) {}

// Unpausing before the join wakes a worker held at FEvent.Wait, which would otherwise keep the
// join from returning.
TCopyStreamThread::~TCopyStreamThread() {
    CancelThread();
    SetPaused(false);
    WaitFor();
}

void TCopyStreamThread::Start() {
    if (FThread.joinable() || Done())
        return;
    FThread = std::thread([this] {
        uint32_t rc = Execute();
        FError = rc == 0 ? 0 : rc | eoCopy;
        FDone.store(true, std::memory_order_release);
    });
}

void TCopyStreamThread::WaitFor() {
    if (FThread.joinable())
        FThread.join();
}

void TCopyStreamThread::SetPaused(bool APaused) {
    // exchange returns the previous state, so a call that changes nothing leaves the event alone.
    if (Done() || FPaused.exchange(APaused) == APaused)
        return;
    if (APaused)
        FEvent.Reset();
    else
        FEvent.Set();
}

uint32_t TCopyStreamThread::Execute() {
    while (FLength > 0) {
        FEvent.Wait();
        if (FUserBreak.load())
            return ekUserBreak;
        size_t want = static_cast<size_t>(std::min<int64_t>(FLength, FBufSize));
        size_t got = 0;
        try {
            got = sSource.Read(FBuffer.data(), want);
        } catch (const std::exception& e) {
            FSysErrMsg = e.what();
            return esError | ekRead;
        }
        // The source ended before the requested length, so this is reported as a read error with
        // EIO text.
        if (got != want) {
            FSysErrMsg = SystemErrorText(EIO);
            return esError | ekRead;
        }
        FTotal += static_cast<int64_t>(got);
        if (FOnSProgress)
            FOnSProgress(acCopy, FTotal, FSpeedLimit);
        try {
            // A short write returns ekDiskFull, while a thrown error becomes ekWrite; progress was
            // already counted for the bytes read.
            if (sDest.Write(FBuffer.data(), got) != got)
                return esError | ekDiskFull;
        } catch (const std::exception& e) {
            FSysErrMsg = e.what();
            return esError | ekWrite;
        }
        FLength -= static_cast<int64_t>(got);
    }
    return 0;
}

} // namespace tx
