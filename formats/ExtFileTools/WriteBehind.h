#pragma once
// Writes a worker's output on a second thread while the worker computes what comes next.
// The worker fills the buffer it is given, hands it over and is given the next free one;
// at most Count buffers wait for the writer, so memory stays at Count buffers. The first
// failed write ends the writing: the worker learns of it at its next hand-over and at
// Finish. The destructor waits until the writer is done with every buffer, so the
// destination may be closed or removed after it.

#include "formats/ExtFileTools/CopyThread.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tx {

class TWriteBehind {
public:
    // Writes all of data, or returns an error code (0: written).
    using TWrite = std::function<uint32_t(const uint8_t* data, size_t size)>;

    TWriteBehind(TWrite write, size_t bufSize, size_t count = 4);
    ~TWriteBehind();
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    // The buffer to fill now, of the size given.
    uint8_t* Buffer() { return Slot(FFilled); }
    // Hands over the first size bytes of Buffer(), waiting while every buffer is taken;
    // 0, or the error of a write that failed (nothing more is written then).
    uint32_t Put(size_t size);
    // Waits for every write handed over; 0 or the first error.
    uint32_t Finish();

private:
    uint8_t* Slot(uint64_t n) { return FData.get() + n % FCount * FBufSize; }
    void Run();

    const TWrite FWrite;
    const size_t FBufSize;
    const size_t FCount;
    std::unique_ptr<uint8_t[]> FData;
    std::vector<size_t> FSizes;
    std::mutex FMutex;
    std::condition_variable FChanged;
    uint64_t FFilled = 0;  // buffers handed over
    uint64_t FWritten = 0; // buffers the writer is done with
    bool FEnd = false;
    uint32_t FError = 0;
    std::thread FThread;
};

// From this much deflate data on, a worker's inflated output is written behind: writing
// into the page cache takes about a third of the time inflating does. Less is over before
// a thread pays, and zip extraction runs two entries at once already.
constexpr int64_t kWriteBehindFrom = 4 << 20;

// Where a worker's output goes: written on the worker's thread, or handed to a writer
// thread. Put and Finish return 0 or the first failure's code, and hand its system error
// to onError on the calling thread; a null destination only counts.
class TWorkerOutput {
public:
    TWorkerOutput(TStream* dest, size_t bufSize, bool behind, std::function<void(int)> onError);

    uint8_t* Buffer() { return FBehind ? FBehind->Buffer() : FOwn->data(); }
    size_t BufSize() const { return FBufSize; }
    // Writes or hands over the first size bytes of Buffer(); a new Buffer() follows.
    uint32_t Put(size_t size);
    uint32_t Finish();

private:
    uint32_t Reported(uint32_t rc);

    TStream* FDest;
    size_t FBufSize;
    std::function<void(int)> FOnError;
    int FSysError = 0; // the writer's, read only once it has failed and stopped
    std::optional<TTransferBuffer> FOwn;
    std::optional<TWriteBehind> FBehind; // last: it stops writing before the rest goes
};

} // namespace tx
