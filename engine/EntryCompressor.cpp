#include "engine/EntryCompressor.h"

#include "formats/ChunkDeflate.h"
#include "formats/Crc32.h"
#include "formats/ExtFileStream.h"
#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <zlib.h>

namespace tx {

namespace {

constexpr uint64_t kMemoryEntryLimit = 8 << 20;  // larger files go to a temporary file
constexpr uint64_t kBufferedLimit = 64ull << 20; // finished data waiting for the writer
constexpr size_t kChunk = 256 << 10;

// An unnamed temporary file: gone as soon as it is closed.
std::unique_ptr<TStream> TemporaryStream() {
    std::FILE* f = std::tmpfile();
    if (!f)
        throw EStreamError("tmpfile", errno);
    int fd = dup(fileno(f));
    std::fclose(f);
    if (fd < 0)
        throw EStreamError("dup", errno);
    return std::make_unique<THandleStream>(fd);
}

// Reads the whole source into dest, deflated or as it is, with the CRC and size of what
// was read; a stop raises EStreamError with EINTR.
void ReadInto(TStream& source, TStream& dest, TCompressedEntry& entry, bool compress,
              const std::atomic<bool>& stop) {
    std::unique_ptr<TChunkDeflate> deflater;
    if (compress)
        deflater = std::make_unique<TChunkDeflate>(
            Z_DEFAULT_COMPRESSION, [&dest](uint8_t* data, size_t n) { dest.WriteBuffer(data, n); });
    std::vector<uint8_t> in(kChunk);
    uint32_t crc = 0;
    for (bool last = false; !last;) {
        if (stop)
            throw EStreamError("stopped", EINTR);
        size_t n = source.Read(in.data(), in.size());
        last = n == 0;
        crc = Crc32(crc, in.data(), n);
        entry.USize += n;
        if (!deflater)
            dest.WriteBuffer(in.data(), n);
        else if (last)
            deflater->Finish();
        else
            deflater->Write(in.data(), n);
    }
    entry.Crc = crc;
}

} // namespace

TEntryCompressor::TEntryCompressor(const std::vector<const TCopyTask*>& tasks,
                                   std::function<bool(const TCopyTask&)> deflate, unsigned threads,
                                   const std::atomic<bool>& stop)
    : FTasks(tasks), FDeflate(std::move(deflate)), FStop(stop) {
    for (unsigned t = 0; t < std::max(1u, threads); ++t)
        FThreads.emplace_back([this] { Work(); });
}

TEntryCompressor::~TEntryCompressor() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FNextOut = FTasks.size(); // releases compressors waiting for room
        FNextTask = FTasks.size();
    }
    FChanged.notify_all();
    for (auto& t : FThreads)
        t.join();
}

std::unique_ptr<TCompressedEntry> TEntryCompressor::Compress(size_t index) const {
    auto entry = std::make_unique<TCompressedEntry>();
    entry->Index = index;
    const TCopyTask& task = *FTasks[index];
    uint64_t size = static_cast<uint64_t>(task.File.Size);
    entry->Deflated = size > 0 && FDeflate(task);
    try {
        TExtFileStream source(task.SourcePath, fmOpenRead | fmShareDenyNone);
        entry->Data =
            size <= kMemoryEntryLimit ? std::make_unique<TMemoryStream>() : TemporaryStream();
        ReadInto(source, *entry->Data, *entry, entry->Deflated, FStop);
        entry->Data->SetPosition(0);
        if (entry->USize != size)
            entry->Error = SafeFormat(_("%s (the size changed while the file was read: %s bytes "
                                        "listed, %s read)"),
                                      {TransferErrorText(esError | ekRead), std::to_string(size),
                                       std::to_string(entry->USize)});
    } catch (const EStreamError& e) {
        entry->Error = e.what();
    }
    if (!entry->Error.empty())
        entry->Data.reset();
    return entry;
}

void TEntryCompressor::Work() {
    for (size_t index = FNextTask++; index < FTasks.size() && !FStop; index = FNextTask++) {
        {
            // Later entries wait while the writer has enough in hand; the one it waits
            // for never does.
            std::unique_lock<std::mutex> lock(FMutex);
            FChanged.wait(lock, [&] { return index <= FNextOut || FBuffered < kBufferedLimit; });
        }
        auto entry = Compress(index);
        std::lock_guard<std::mutex> lock(FMutex);
        if (auto* mem = dynamic_cast<TMemoryStream*>(entry->Data.get()))
            FBuffered += mem->Data().size();
        FDone[index] = std::move(entry);
        FChanged.notify_all();
    }
    std::lock_guard<std::mutex> lock(FMutex);
    FChanged.notify_all();
}

std::unique_ptr<TCompressedEntry> TEntryCompressor::Next() {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FNextOut >= FTasks.size())
        return nullptr;
    FChanged.wait(lock, [&] { return FDone.count(FNextOut) > 0 || FStop; });
    auto it = FDone.find(FNextOut);
    if (it == FDone.end())
        return nullptr;
    auto entry = std::move(it->second);
    FDone.erase(it);
    if (auto* mem = dynamic_cast<TMemoryStream*>(entry->Data.get()))
        FBuffered -= mem->Data().size();
    ++FNextOut;
    FChanged.notify_all();
    return entry;
}

} // namespace tx
