#pragma once
// Reads the files of an archive on several threads at once, deflating those that are
// compressed, and hands the results over in the archive's order, so one writer can append
// them as they come. A file is read whole before the writer sees it: one that cannot be
// read, or whose size is not the one listed (it changed while it was read), comes as an
// error and never as a short entry. Memory stays bounded: small files go into memory,
// large ones into an unnamed temporary file, and readers wait while too much finished
// data is waiting for the writer. A stop ends the reading within a buffer. Given a cipher,
// every thread encrypts with a copy of its own (a fresh salt and key for each entry, the
// keys of several entries derived in one batch), so the writer only copies bytes.

#include "engine/CopyPlan.h"
#include "formats/Streams.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tx {

class TEncryption;

struct TCompressedEntry {
    size_t Index = 0;
    std::string Error;             // not empty: the file could not be read as listed
    bool Deflated = false;         // false: Data holds the file's bytes as they are
    bool Encrypted = false;        // Data is one encrypted stream of the above
    uint32_t Crc = 0;              // of the uncompressed data; 0 when Encrypted
    uint64_t USize = 0;            // bytes read
    std::unique_ptr<TStream> Data; // raw deflate data or the bytes, positioned at 0
};

class TEntryCompressor {
public:
    // 'deflate' tells which tasks are compressed; the others are only handed on. With a
    // cipher (lent only for the constructor) every entry is encrypted.
    TEntryCompressor(const std::vector<const TCopyTask*>& tasks,
                     std::function<bool(const TCopyTask&)> deflate, unsigned threads,
                     const std::atomic<bool>& stop, const TEncryption* cipher = nullptr);
    ~TEntryCompressor();
    TEntryCompressor(const TEntryCompressor&) = delete;
    TEntryCompressor& operator=(const TEntryCompressor&) = delete;

    // The next entry in order; null after the last one (or once stopped).
    std::unique_ptr<TCompressedEntry> Next();

private:
    // What one thread reads and encrypts with.
    struct TWorkerTools;

    void Work(TWorkerTools& tools);
    std::unique_ptr<TCompressedEntry> Compress(size_t index, TWorkerTools& tools) const;

    const std::vector<const TCopyTask*>& FTasks;
    std::function<bool(const TCopyTask&)> FDeflate;
    const std::atomic<bool>& FStop;
    std::atomic<size_t> FNextTask{0};
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::map<size_t, std::unique_ptr<TCompressedEntry>> FDone;
    size_t FNextOut = 0;
    uint64_t FBuffered = 0;
    std::vector<std::unique_ptr<TWorkerTools>> FTools;
    std::vector<std::thread> FThreads;
};

} // namespace tx
