#pragma once
// TChunkDeflate compresses a stream into one raw deflate stream on several threads, as
// parallel gzip tools do: the input is cut into chunks of 1 MiB, each compressed on its own
// and ended on a byte boundary (an empty stored block, as a sync flush makes it), so the
// chunks joined in order are one valid stream. libdeflate compresses the chunks where the
// build found it (smaller and faster than zlib at the same level); zlib does it otherwise,
// each chunk primed with the 32 KiB before it as dictionary. A chunk that looks like noise
// (compressed or encrypted already) is stored as it is, without a search for matches that
// would not pay. Input that fits in one chunk is compressed whole on the caller's thread.
// The sink gets the output in order and always on the caller's thread; it may change the
// bytes in place (a cipher does). Memory stays at two chunks in and out per thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tx {

class TChunkDeflate {
public:
    using TSink = std::function<void(uint8_t* data, size_t size)>;

    // level: zlib's 0 to 9, or -1 for its default. One thread compresses on the caller's.
    TChunkDeflate(int level, TSink sink, unsigned threads = DefaultThreads());
    ~TChunkDeflate();
    TChunkDeflate(const TChunkDeflate&) = delete;
    TChunkDeflate& operator=(const TChunkDeflate&) = delete;

    // Exceptions: EStreamError when the compressor fails, and whatever the sink throws.
    void Write(const uint8_t* data, size_t size);
    // Ends the stream; nothing may be written after it.
    void Finish();

    static unsigned DefaultThreads();

private:
    struct TJob;

    void StartChunk();
    void Submit(bool last);
    void EmitOldest();
    void Work();

    const int FLevel;
    const TSink FSink;
    const unsigned FThreadCount;
    std::unique_ptr<TJob> FCurrent;
    std::vector<uint8_t> FTail; // the last 32 KiB written, the next chunk's dictionary
    std::deque<std::shared_ptr<TJob>> FInFlight;
    std::deque<TJob*> FQueue;
    std::mutex FMutex;
    std::condition_variable FWork;
    std::condition_variable FDone;
    bool FStop = false;
    std::vector<std::thread> FWorkers;
};

} // namespace tx
