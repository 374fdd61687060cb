#pragma once
// Writes a worker's output on a second thread while the worker computes what comes next.
// The worker fills the buffer it is given, hands it over and is given the next free one;
// at most Count buffers wait for the writer, so memory stays at Count buffers. The first
// failed write ends the writing: the worker learns of it at its next hand-over and at
// Finish. The destructor waits until the writer is done with every buffer, so the
// destination may be closed or removed after it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

    // The buffer to fill now, of BufSize bytes.
    uint8_t* Buffer() { return Slot(FFilled); }
    size_t BufSize() const { return FBufSize; }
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

} // namespace tx
