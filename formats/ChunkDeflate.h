#pragma once
// TChunkDeflate compresses a stream into one raw deflate stream on several threads, as
// parallel gzip tools do: the input is cut into chunks of 1 MiB, each compressed on its
// own and ended on a byte boundary (an empty stored block, as a sync flush makes it), so
// the chunks joined in order are one valid stream. libdeflate compresses the chunks where
// the build found it (faster than zlib, at about its size: see EDeflateSize); zlib does it
// otherwise, each chunk primed with the 32 KiB before it as dictionary. A chunk that looks
// like noise (compressed or encrypted already) is stored as it is, without a search for
// matches that would not pay. Input that fits in one chunk is compressed whole on the
// caller's thread. The sink gets the output in order and always on the caller's thread; it
// may change the bytes in place (a cipher does). Memory stays at two chunks in and out per
// thread.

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

// How closely libdeflate keeps to zlib's size at the same level. Its own level comes within
// about 1 % of zlib's on real text, mail and code, either side, and is the fastest; only
// text of a few words repeating in random order comes out 2-4 % larger at the default
// level. ZlibSize takes libdeflate's next level there: no larger than zlib's and still
// faster, at about 40 % more time than its own level.
enum class EDeflateSize { Level, ZlibSize };

class TChunkDeflate {
public:
    using TSink = std::function<void(uint8_t* data, size_t size)>;

    // level: zlib's 0 to 9, or -1 for its default. One thread compresses on the caller's.
    TChunkDeflate(int level, TSink sink, EDeflateSize size = EDeflateSize::Level,
                  unsigned threads = DefaultThreads());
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
    struct TLevels {
        int Zlib;
        int Libdeflate;
    };

    void StartChunk();
    void Submit(bool last);
    void EmitOldest();
    void Work();

    const TLevels FLevels;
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
