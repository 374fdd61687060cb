#include "engine/EntryCompressor.h"

#include "formats/AesLib.h"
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

constexpr uint64_t kMemoryEntryLimit = 8 << 20; // larger files go to a temporary file
// Finished data waiting for the writer: enough to bridge a slow moment of the destination,
// and the readers' peak memory with it stays well below 64 MiB.
constexpr uint64_t kBufferedLimit = 16ull << 20;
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

// Reads the whole source into dest, deflated or as it is and encrypted when a cipher is
// given, with the CRC and size of what was read; a stop raises EStreamError with EINTR.
void ReadInto(TStream& source, TStream& dest, TCompressedEntry& entry, bool compress,
              const std::atomic<bool>& stop, std::vector<uint8_t>& in, TEncryption* cipher) {
    auto put = [&dest, cipher](uint8_t* data, size_t n) {
        if (cipher)
            cipher->EncryptBlock(data, n);
        dest.WriteBuffer(data, n);
    };
    if (cipher && !cipher->WriteHeader(dest))
        throw EStreamError("Stream write error", EIO);
    std::unique_ptr<TChunkDeflate> deflater;
    if (compress)
        deflater = std::make_unique<TChunkDeflate>(Z_DEFAULT_COMPRESSION, put);
    uint32_t crc = 0;
    for (bool last = false; !last;) {
        if (stop)
            throw EStreamError("stopped", EINTR);
        size_t n = source.Read(in.data(), in.size());
        last = n == 0;
        if (!cipher) // an encrypted entry's authentication code stands for its CRC
            crc = Crc32(crc, in.data(), n);
        entry.USize += n;
        if (!deflater)
            put(in.data(), n);
        else if (last)
            deflater->Finish();
        else
            deflater->Write(in.data(), n);
    }
    entry.Crc = crc;
    if (cipher && !cipher->WriteTrailer(dest))
        throw EStreamError("Stream write error", EIO);
}

} // namespace

struct TEntryCompressor::TWorkerTools {
    std::vector<uint8_t> Buffer = std::vector<uint8_t>(kChunk);
    std::unique_ptr<TEncryption> Cipher;
};

TEntryCompressor::TEntryCompressor(const std::vector<const TCopyTask*>& tasks,
                                   std::function<bool(const TCopyTask&)> deflate, unsigned threads,
                                   const std::atomic<bool>& stop, const TEncryption* cipher)
    : FTasks(tasks), FDeflate(std::move(deflate)), FStop(stop) {
    for (unsigned t = 0; t < std::max(1u, threads); ++t) {
        FTools.push_back(std::make_unique<TWorkerTools>());
        if (cipher) {
            FTools.back()->Cipher = cipher->Copy();
            FTools.back()->Cipher->SetDeriveAhead(true);
        }
    }
    for (auto& tools : FTools)
        FThreads.emplace_back([this, &tools] { Work(*tools); });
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

std::unique_ptr<TCompressedEntry> TEntryCompressor::Compress(size_t index,
                                                             TWorkerTools& tools) const {
    auto entry = std::make_unique<TCompressedEntry>();
    entry->Index = index;
    const TCopyTask& task = *FTasks[index];
    uint64_t size = static_cast<uint64_t>(task.File.Size);
    entry->Deflated = size > 0 && FDeflate(task);
    entry->Encrypted = tools.Cipher != nullptr;
    try {
        TExtFileStream source(task.SourcePath, fmOpenRead | fmShareDenyNone);
        entry->Data =
            size <= kMemoryEntryLimit ? std::make_unique<TMemoryStream>() : TemporaryStream();
        ReadInto(source, *entry->Data, *entry, entry->Deflated, FStop, tools.Buffer,
                 tools.Cipher.get());
        entry->Data->SetPosition(0);
        if (entry->USize != size)
            entry->Error = SafeFormat(_("%s (the size changed while the file was read: %s bytes "
                                        "listed, %s read)"),
                                      {TransferErrorText(esError | ekRead), std::to_string(size),
                                       std::to_string(entry->USize)});
    } catch (const std::exception& e) { // read or write errors, or the cipher's
        entry->Error = e.what();
    }
    if (!entry->Error.empty())
        entry->Data.reset();
    return entry;
}

void TEntryCompressor::Work(TWorkerTools& tools) {
    for (size_t index = FNextTask++; index < FTasks.size() && !FStop; index = FNextTask++) {
        {
            // Later entries wait while the writer has enough in hand; the one it waits
            // for never does.
            std::unique_lock<std::mutex> lock(FMutex);
            FChanged.wait(lock, [&] { return index <= FNextOut || FBuffered < kBufferedLimit; });
        }
        auto entry = Compress(index, tools);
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
