/*
 * The worker fills slot FFilled % FCount and calls Put, while the writer thread in Run writes slot
 * FWritten % FCount with the lock released. Both counters only grow, and FChanged wakes either
 * side when one of them moves. TWorkerOutput uses either this ring or a single buffer of its own
 * that is written at once, and hands each failure to its error callback.
 */
#include "formats/ExtFileTools/WriteBehind.h"

namespace tx {

TWriteBehind::TWriteBehind(TWrite write, size_t bufSize, size_t count)
    : FWrite(std::move(write)), FBufSize(bufSize), FCount(count),
      FData(std::make_unique_for_overwrite<uint8_t[]>(bufSize * count)), FSizes(count) {
    // Started in the body, after every member that Run reads has been built.
    FThread = std::thread([this] { Run(); });
}

TWriteBehind::~TWriteBehind() {
    {
        const std::lock_guard lock(FMutex);
        FEnd = true;
    }
    FChanged.notify_all();
    FThread.join();
}

uint32_t TWriteBehind::Put(size_t size) {
    std::unique_lock lock(FMutex);
    // With FCount 4 and FFilled 4, Buffer() is slot 0 again, and the wait after the fourth Put has
    // already freed it.
    FSizes[FFilled % FCount] = size;
    ++FFilled;
    FChanged.notify_all();
    // The next buffer to fill must be one the writer is done with.
    FChanged.wait(lock, [this] { return FFilled - FWritten < FCount || FError != 0; });
    return FError;
}

uint32_t TWriteBehind::Finish() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FWritten == FFilled || FError != 0; });
    return FError;
}

void TWriteBehind::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FWritten < FFilled || FEnd; });
        // Returning on the first error keeps FError at that failure; after FEnd, buffers already
        // handed over are still written before it returns.
        if (FWritten == FFilled || FError != 0)
            return;
        const uint8_t* data = Slot(FWritten);
        const size_t size = FSizes[FWritten % FCount];
        lock.unlock();
        const uint32_t rc = FWrite(data, size);
        lock.lock();
        FError = rc;
        ++FWritten;
        FChanged.notify_all();
    }
}

TWorkerOutput::TWorkerOutput(TStream* dest, size_t bufSize, bool behind,
                             std::function<void(int)> onError)
    : FDest(dest), FBufSize(bufSize), FOnError(std::move(onError)) {
    if (dest && behind)
        FBehind.emplace(
            [this](const uint8_t* p, size_t n) { return WriteWhole(*FDest, p, n, FSysError); },
            bufSize);
    else
        FOwn.emplace(bufSize);
}

uint32_t TWorkerOutput::Put(size_t size) {
    if (FBehind)
        return Reported(FBehind->Put(size));
    return FDest ? Reported(WriteWhole(*FDest, FOwn->data(), size, FSysError)) : 0;
}

uint32_t TWorkerOutput::Finish() {
    return FBehind ? Reported(FBehind->Finish()) : 0;
}

uint32_t TWorkerOutput::Reported(uint32_t rc) {
    if (rc != 0)
        FOnError(FSysError);
    return rc;
}

} // namespace tx
