#include "formats/ChunkDeflate.h"

#include "formats/Streams.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <zlib.h>

#if defined(TX_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace tx {

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kDictionary = 32 << 10;

int EffectiveLevel(int level) {
    return level < 0 ? 6 : std::min(level, 9);
}

// libdeflate's level for zlib's: the same, but one up at the default level where the size
// must keep to zlib's.
int LibdeflateLevel(int zlibLevel, EDeflateSize size) {
    return zlibLevel == 6 && size == EDeflateSize::ZlibSize ? 7 : zlibLevel;
}

// Whether data looks like noise (compressed or encrypted already) by the spread of its
// byte values in slices taken across it: above 7.95 bits a byte, deflate could save well
// under 1 % and would spend as long finding that out as on text. Short data is never
// judged.
bool LooksIncompressible(const uint8_t* data, size_t size) {
    constexpr size_t kSlices = 32, kSlice = 1024;
    if (size < 4 * kSlice)
        return false;
    std::array<uint32_t, 256> counts{};
    size_t step = size / kSlices, sampled = 0;
    for (size_t at = 0; at + kSlice <= size && sampled < kSlices * kSlice;
         at += std::max(step, kSlice)) {
        for (size_t i = 0; i < kSlice; ++i)
            ++counts[data[at + i]];
        sampled += kSlice;
    }
    double bits = 0;
    for (uint32_t c : counts)
        if (c > 0)
            bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(sampled));
    return bits / static_cast<double>(sampled) > 7.95;
}

// The data as stored blocks, starting on a byte boundary (as every chunk does) and ending
// on one; the last block is marked final when the stream ends with it.
void StoreBlocks(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out) {
    constexpr size_t kMaxStored = 65535;
    out.clear();
    out.reserve(size + (size / kMaxStored + 1) * 5);
    size_t at = 0;
    do {
        size_t n = std::min(kMaxStored, size - at);
        bool final = last && at + n == size;
        auto len = static_cast<uint16_t>(n);
        auto nlen = static_cast<uint16_t>(~len);
        out.insert(out.end(), {static_cast<uint8_t>(final ? 1 : 0), static_cast<uint8_t>(len),
                               static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(nlen),
                               static_cast<uint8_t>(nlen >> 8)});
        out.insert(out.end(), data + at, data + at + n);
        at += n;
    } while (at < size);
}

// One zlib raw-deflate state, reset for each chunk.
class TZlibChunks {
public:
    explicit TZlibChunks(int level) {
        FOk = deflateInit2(&FZ, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~TZlibChunks() {
        if (FOk)
            deflateEnd(&FZ);
    }
    TZlibChunks(const TZlibChunks&) = delete;
    TZlibChunks& operator=(const TZlibChunks&) = delete;

    bool Compress(const uint8_t* dict, size_t dictLen, const uint8_t* data, size_t size, bool last,
                  std::vector<uint8_t>& out) {
        if (!FOk || deflateReset(&FZ) != Z_OK)
            return false;
        if (dictLen > 0 && deflateSetDictionary(&FZ, dict, static_cast<uInt>(dictLen)) != Z_OK)
            return false;
        out.resize(deflateBound(&FZ, static_cast<uLong>(size)) + 64);
        FZ.next_in = const_cast<uint8_t*>(data);
        FZ.avail_in = static_cast<uInt>(size);
        size_t used = 0;
        for (;;) {
            if (out.size() - used < 4096)
                out.resize(out.size() * 2);
            FZ.next_out = out.data() + used;
            FZ.avail_out = static_cast<uInt>(out.size() - used);
            int rc = deflate(&FZ, last ? Z_FINISH : Z_SYNC_FLUSH);
            used = out.size() - FZ.avail_out;
            if (rc == Z_STREAM_ERROR)
                return false;
            if (last ? rc == Z_STREAM_END : FZ.avail_in == 0 && FZ.avail_out > 0)
                break;
        }
        out.resize(used);
        return true;
    }

private:
    z_stream FZ{};
    bool FOk = false;
};

#if defined(TX_HAVE_LIBDEFLATE)
// A whole buffer in one complete stream at libdeflate's level; false where libdeflate
// cannot serve.
bool CompressWhole(int level, const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    struct TCompressor {
        libdeflate_compressor* C = nullptr;
        int Level = -1;
        ~TCompressor() { libdeflate_free_compressor(C); }
    };
    thread_local TCompressor cached;
    // Nothing at all keeps zlib's two bytes (libdeflate writes a stored block).
    if (level == 0 || size == 0)
        return false;
    if (cached.Level != level) {
        libdeflate_free_compressor(cached.C);
        cached.C = libdeflate_alloc_compressor(level);
        cached.Level = cached.C ? level : -1;
    }
    if (!cached.C)
        return false;
    out.resize(libdeflate_deflate_compress_bound(cached.C, size));
    size_t n = libdeflate_deflate_compress(cached.C, data, size, out.data(), out.size());
    out.resize(n);
    return n > 0;
}

// Turns a complete stream into one that goes on: its last block loses the final mark and
// an empty stored block after it ends it on a byte boundary, as a sync flush does. zlib's
// inflate, stopping at every block boundary, tells where the last block starts and ends.
class TStreamOpener {
public:
    TStreamOpener() { FOk = inflateInit2(&FZ, -MAX_WBITS) == Z_OK; }
    ~TStreamOpener() {
        if (FOk)
            inflateEnd(&FZ);
    }
    TStreamOpener(const TStreamOpener&) = delete;
    TStreamOpener& operator=(const TStreamOpener&) = delete;

    bool Open(std::vector<uint8_t>& stream) {
        if (!FOk || inflateReset(&FZ) != Z_OK)
            return false;
        FZ.next_in = stream.data();
        FZ.avail_in = static_cast<uInt>(stream.size());
        uint64_t lastStart = 0;
        for (;;) {
            FZ.next_out = FScratch.data();
            FZ.avail_out = static_cast<uInt>(FScratch.size());
            int rc = inflate(&FZ, Z_BLOCK);
            bool boundary = (FZ.data_type & 128) != 0;
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && boundary))
                return false; // damaged, or the data ends before the last block does
            if (!boundary)
                continue;
            uint64_t at = (stream.size() - FZ.avail_in) * 8 - (FZ.data_type & 7);
            if ((FZ.data_type & 64) == 0) {
                lastStart = at;
                continue;
            }
            stream[lastStart / 8] &= static_cast<uint8_t>(~(1u << (lastStart % 8)));
            stream.resize((at + 7) / 8);
            if (at % 8 != 0)
                stream.back() &= static_cast<uint8_t>((1u << (at % 8)) - 1);
            // The stored block's three header bits are zeros: in the padding of the last
            // byte where they fit, else in a byte of their own.
            if (at % 8 == 0 || at % 8 > 5)
                stream.push_back(0);
            stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
            return true;
        }
    }

private:
    z_stream FZ{};
    bool FOk = false;
    std::vector<uint8_t> FScratch = std::vector<uint8_t>(1 << 16);
};
#endif

// What one thread compresses chunks with, made when first needed.
struct TChunkCodecs {
    std::unique_ptr<TZlibChunks> Zlib;
#if defined(TX_HAVE_LIBDEFLATE)
    std::unique_ptr<TStreamOpener> Opener;
#endif
};

// The chunk on its own by libdeflate (which takes no dictionary, but gains more than the
// dictionary would at the same level), opened for what follows unless it is the last;
// false where libdeflate cannot serve.
bool CompressFast(int level, const uint8_t* data, size_t size, bool last, TChunkCodecs& codecs,
                  std::vector<uint8_t>& out) {
#if defined(TX_HAVE_LIBDEFLATE)
    if (!CompressWhole(level, data, size, out))
        return false;
    if (last)
        return true;
    if (!codecs.Opener)
        codecs.Opener = std::make_unique<TStreamOpener>();
    return codecs.Opener->Open(out);
#else
    (void)level, (void)data, (void)size, (void)last, (void)codecs, (void)out;
    return false;
#endif
}

} // namespace

struct TChunkDeflate::TJob {
    std::vector<uint8_t> In; // the dictionary, then the chunk
    size_t DictLen = 0;
    bool Last = false;
    std::vector<uint8_t> Out;
    bool Done = false;
    bool Failed = false;

    size_t DataSize() const { return In.size() - DictLen; }

    void Compress(const TLevels& levels, TChunkCodecs& codecs) {
        const uint8_t* data = In.data() + DictLen;
        if (levels.Zlib > 0 && LooksIncompressible(data, DataSize()))
            return StoreBlocks(data, DataSize(), Last, Out);
        if (CompressFast(levels.Libdeflate, data, DataSize(), Last, codecs, Out))
            return;
        if (!codecs.Zlib)
            codecs.Zlib = std::make_unique<TZlibChunks>(levels.Zlib);
        Failed = !codecs.Zlib->Compress(In.data(), DictLen, data, DataSize(), Last, Out);
    }
};

unsigned TChunkDeflate::DefaultThreads() {
    // Asked once: the library reads the count from a file each time.
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return threads;
}

TChunkDeflate::TChunkDeflate(int level, TSink sink, EDeflateSize size, unsigned threads)
    : FLevels{EffectiveLevel(level), LibdeflateLevel(EffectiveLevel(level), size)},
      FSink(std::move(sink)), FThreadCount(threads) {}

TChunkDeflate::~TChunkDeflate() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWork.notify_all();
    for (auto& t : FWorkers)
        t.join();
}

void TChunkDeflate::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (!FCurrent)
            StartChunk();
        size_t n = std::min(size, kChunk - FCurrent->DataSize());
        FCurrent->In.insert(FCurrent->In.end(), data, data + n);
        data += n;
        size -= n;
        if (FCurrent->DataSize() == kChunk)
            Submit(false);
    }
}

void TChunkDeflate::Finish() {
    if (!FCurrent)
        StartChunk();
    Submit(true);
    while (!FInFlight.empty())
        EmitOldest();
}

void TChunkDeflate::StartChunk() {
    FCurrent = std::make_unique<TJob>();
    FCurrent->In.reserve(FTail.size() + kChunk);
    FCurrent->In = FTail;
    FCurrent->DictLen = FTail.size();
}

void TChunkDeflate::Submit(bool last) {
    std::shared_ptr<TJob> job(std::move(FCurrent));
    job->Last = last;
    size_t keep = std::min(kDictionary, job->DataSize());
    FTail.assign(job->In.end() - static_cast<std::ptrdiff_t>(keep), job->In.end());
    // The whole input in one chunk, or no other thread to hand it to.
    bool onCaller = FInFlight.empty() && ((last && job->DictLen == 0) || FThreadCount <= 1);
    if (onCaller) {
        TChunkCodecs codecs;
        job->Compress(FLevels, codecs);
        job->Done = true;
        FInFlight.push_back(job);
        EmitOldest();
        return;
    }
    while (FInFlight.size() >= 2 * FThreadCount)
        EmitOldest();
    if (FWorkers.empty())
        for (unsigned t = 0; t < FThreadCount; ++t)
            FWorkers.emplace_back([this] { Work(); });
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FInFlight.push_back(job);
        FQueue.push_back(job.get());
    }
    FWork.notify_one();
}

void TChunkDeflate::EmitOldest() {
    std::shared_ptr<TJob> job;
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FDone.wait(lock, [&] { return FInFlight.front()->Done; });
        job = std::move(FInFlight.front());
        FInFlight.pop_front();
    }
    if (job->Failed)
        throw EStreamError("deflate", ENOMEM);
    FSink(job->Out.data(), job->Out.size());
}

void TChunkDeflate::Work() {
    TChunkCodecs codecs;
    for (;;) {
        TJob* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWork.wait(lock, [&] { return FStop || !FQueue.empty(); });
            if (FStop)
                return;
            job = FQueue.front();
            FQueue.pop_front();
        }
        job->Compress(FLevels, codecs);
        {
            std::lock_guard<std::mutex> lock(FMutex);
            job->Done = true;
        }
        FDone.notify_all();
    }
}

} // namespace tx
