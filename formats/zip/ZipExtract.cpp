// Extraction and comparison of single entries of TZipRead.
#include "formats/ExtFileStream.h"
#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TCopyStreamThread.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/TZipStream.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipThreads.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tx {

using namespace ZipFormat;

namespace {

// Entries that span segments are joined in memory up to this size.
constexpr uint64_t kMaxMemoryJoin = 52428800;

// The name and the key mode come from the local header, and everything else from the central
// record. For an AES entry the method reported is the one under the encryption.
TZipFileInfo EntryInfo(const TPkHeader& h, const TZipFileInfo& local) {
    TZipFileInfo info;
    info.Filename = local.Filename;
    info.Flag = h.GpFlag;
    info.Method = h.CompMethod == kMethodAes ? h.EncMeth : h.CompMethod;
    info.TimeStamp = h.TimeStamp;
    info.Crc = h.CRC;
    info.CSize = h.CSize;
    info.USize = h.USize;
    // A local key mode of 0, meaning no AES field in the local header, falls back to the central
    // one.
    info.KeyMode = local.KeyMode != 0 ? local.KeyMode : h.EncMode;
    return info;
}

// A new temporary file whose name begins with prefix, unlinked at once so that nothing
// is left behind whatever happens.
std::unique_ptr<TStream> CreateTempStream(const std::string& dir, const std::string& prefix) {
    std::string name = IncludeTrailingPathDelimiter(dir) + prefix + "-XXXXXX.tmp";
    // mkostemps keeps the 4-character '.tmp' suffix and fills in the XXXXXX. O_CLOEXEC keeps the
    // descriptor from being inherited by child processes.
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        throw EStreamError(SystemErrorText(errno), errno);
    ::unlink(name.c_str());
    return std::make_unique<THandleStream>(fd);
}

// The kind and severity of a worker's code; a kind without severity is an error, except
// a user break.
uint32_t WithSeverity(uint32_t code) {
    uint32_t severity = ErrorSeverity(code);
    // For example, a plain ekRead becomes esError | ekRead, while a plain ekUserBreak keeps no
    // severity.
    if (severity == 0 && ErrorKind(code) != ekUserBreak)
        severity = esError;
    return severity | ErrorKind(code);
}

} // namespace

void TZipRead::Raise(const std::string& Pattern, const std::string& Name, uint32_t Code,
                     const std::string& Detail) const {
    throw EZipError(SafeFormat(Pattern, {Name}), Code, 0, Detail);
}

const TPkHeader& TZipRead::CheckedEntry(int Index) const {
    // An index out of range raises a read error instead of indexing FileList.
    if (Index < 0 || static_cast<size_t>(Index) >= FileList.size())
        Raise(_("Error reading from \"%s\""), ZName, esError | ekRead);
    return FileList[static_cast<size_t>(Index)].Header;
}

// Without a window to keep alive the worker is simply joined; with one, its events are
// handled between polls that start short (small entries finish within microseconds)
// and grow to 10 ms.
template <typename Thread> void TZipRead::WaitFor(Thread& Worker) {
    // The pause doubles each round: 50, 100, 200 µs and so on, capped at 10 ms after eight
    // doublings.
    auto pause = std::chrono::microseconds(50);
    while (!Worker.Done() && (FProcessEvents || FOnTimeout)) {
        ProcessEvents();
        if (FOnTimeout && FOnTimeout()) {
            // The worker is unpaused after the cancel so that a paused thread can see the cancel
            // and end before the join below.
            Worker.CancelThread();
            Worker.SetPaused(false);
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
    // The thread is joined here in every case: finished, cancelled, or when there was no window to
    // poll for.
    Worker.WaitFor();
}

template <typename Thread>
uint32_t TZipRead::RunThread(Thread& Worker, std::atomic<Thread*>& Running, std::string& Detail) {
    // The worker is published before it starts so that Cancel, called from elsewhere, can reach it
    // while it runs. It is cleared before the result is read.
    Running = &Worker;
    Worker.Start();
    WaitFor(Worker);
    Running = nullptr;
    Detail = Worker.SysErrorMsg();
    return Worker.ErrorCode();
}

uint32_t TZipRead::RunWorker(TZipReadThread& Worker, std::string& Detail) {
    Worker.SetTempDir(fZipTmpDir);
    return RunThread(Worker, ZipThread, Detail);
}

uint32_t TZipRead::CopyRange(TStream& Source, TStream& Dest, int64_t Length, std::string& Detail) {
    TCopyStreamThread copy(Source, Dest, Length, !FIsTemp, FBufferSize);
    copy.SetOnProgress(FOnProgress);
    return RunThread(copy, FCopyThread, Detail);
}

// Reads the local header at the entry's offset in Segment, which leaves Segment at the entry's
// data, and runs the worker from there. When the compressed data runs past this segment, the entry
// is joined first.
uint32_t TZipRead::ExpandAt(TStream& Segment, const TPkHeader& h, const TWorkerFactory& Make,
                            std::string& Detail) {
    TZipFileInfo local;
    bool ok = false;
    // EIO is the detail when the header is short or its signature is wrong and no stream error
    // gave a code of its own.
    int code = EIO;
    try {
        Segment.SetPosition(static_cast<int64_t>(h.Offset));
        ok = Internal::ReadLocalHeader(Segment, local);
    } catch (const EStreamError& e) {
        code = e.ErrorCode;
    }
    if (!ok) {
        Detail = SystemErrorText(code);
        return esError | ekRead;
    }
    TZipFileInfo info = EntryInfo(h, local);
    // The data is inside when the archive is not split, when the entry is in the open segment, or
    // when its end comes before the segment's end. For example, data at 900 with CSize 50 in a
    // 1000-byte segment gives 950 < 1000, so it is inside.
    bool inside = FNumSeg <= 0 || h.Segment == FCurSeg ||
                  Segment.Position() + static_cast<int64_t>(info.CSize) < Segment.Size();
    if (!inside)
        return ExpandSpanning(Segment, h, info, Make, Detail);
    auto worker = Make(Segment, info);
    return RunWorker(*worker, Detail);
}

// Gathers CSize bytes into store: the rest of this segment, then the start of each following
// segment. The worker then runs on the joined copy from position 0.
uint32_t TZipRead::ExpandSpanning(TStream& Segment, const TPkHeader& h, const TZipFileInfo& Info,
                                  const TWorkerFactory& Make, std::string& Detail) {
    std::unique_ptr<TStream> store;
    try {
        // When either size exceeds kMaxMemoryJoin (50 MiB), the join goes to an unlinked temporary
        // file; smaller entries are joined in memory.
        if (std::max(Info.USize, Info.CSize) > kMaxMemoryJoin)
            store = CreateTempStream(fZipTmpDir, "zip.tmp");
        else
            store = std::make_unique<TMemoryStream>();
    } catch (const EStreamError& e) {
        Detail = e.what();
        return esError | ekCreate;
    }
    const auto csize = static_cast<int64_t>(Info.CSize);
    // This first copy takes everything from the data's start to the segment's end, which may be
    // more than the entry needs.
    uint32_t rc = CopyRange(Segment, *store, Segment.Size() - Segment.Position(), Detail);
    for (int next = h.Segment + 1; rc == 0 && store->Size() < csize; ++next) {
        // Running past the last segment before CSize bytes are gathered means the archive ends too
        // early.
        if (next > FNumSeg)
            return esError | ekNextSegment;
        std::unique_ptr<TStream> other;
        try {
            // The segment numbered FNumSeg is the archive already open, so only the earlier ones
            // are opened by name.
            if (next != FNumSeg)
                other = TZipStream::OpenRead(SegmentFileName(ZName, static_cast<unsigned>(next)));
        } catch (const EStreamError&) {
            return esError | ekNextSegment;
        }
        TStream& seg = other ? *other : *FStream;
        seg.SetPosition(0);
        // Each later copy takes at most the bytes still missing: with CSize 1000 and 300 already
        // gathered, it copies min(segment size, 700).
        rc = CopyRange(seg, *store, std::min(seg.Size(), csize - store->Size()), Detail);
    }
    if (rc != 0)
        return rc;
    store->SetPosition(0);
    auto worker = Make(*store, Info);
    return RunWorker(*worker, Detail);
}

uint32_t TZipRead::Transfer(const TPkHeader& h, const TWorkerFactory& Make, std::string& Detail) {
    // Unsplit archives and entries in the open segment are read from FStream. Any other entry
    // opens its segment file, which lives until ExpandAt returns.
    if (FNumSeg <= 0 || h.Segment == FCurSeg)
        return ExpandAt(*FStream, h, Make, Detail);
    std::unique_ptr<TStream> segment;
    try {
        segment = TZipStream::OpenRead(SegmentFileName(ZName, h.Segment));
    } catch (const EStreamError&) {
        return esError | ekNextSegment;
    }
    return ExpandAt(*segment, h, Make, Detail);
}

void TZipRead::ExtractToFile(int Index, const std::string& DestFilename, bool ResetArchiveBit) {
    const TPkHeader& h = CheckedEntry(Index);
    if ((h.GpFlag & kFlagEncrypted) && !FEncryption)
        Raise(_("Error reading from \"%s\""), ZName, esError | ekDecrypt);
    ExtractToFile(h, DestFilename, ResetArchiveBit);
}

void TZipRead::ExtractToFile(const TPkHeader& pkHeader, const std::string& DestFilename,
                             bool ResetArchiveBit) {
    const std::string readError = _("Error reading from \"%s\"");
    // A file to be replaced loses its read-only attribute; a link is replaced as it is.
    if (FileExists(DestFilename) && !IsReparsePoint(DestFilename) &&
        SetFileAttr(DestFilename, faArchive) != 0)
        Raise(readError, ZName, esError | ekAttributes);
    std::unique_ptr<TWriteFileStream> dest;
    try {
        dest = std::make_unique<TWriteFileStream>(DestFilename, true, wmSequentialScan);
    } catch (const EStreamError& e) {
        Raise(readError, ZName, esError | ekCreate, e.what());
    }
    std::string detail;
    TStream* out = dest.get();
    uint32_t code = Transfer(
        pkHeader,
        [&](TStream& src, const TZipFileInfo& info) {
            // The worker gets out, a plain pointer to dest, and dest stays owned here.
            return std::make_unique<TZipReadThread>(src, out, FEncryption.get(), info, !FIsTemp,
                                                    FBufferSize, FOnProgress);
        },
        detail);
    if (ErrorKind(code) != 0) {
        // The destination is closed before raising. FErrorFlag is set only for write and disk-full
        // kinds.
        dest.reset();
        FErrorFlag = ErrorKind(code) == ekWrite || ErrorKind(code) == ekDiskFull;
        Raise(readError, ZName, WithSeverity(code), detail);
    }
    // Times, mode and attributes are set through the still-open handle after all data is written.
    ApplyEntryData(dest->Handle(), pkHeader, DestFilename, ResetArchiveBit);
}

// Time, permissions and attributes of the entry, set on the open file (never through a
// link that has its name meanwhile).
void TZipRead::ApplyEntryData(int Fd, const TPkHeader& pkHeader, const std::string& DestFilename,
                              bool ResetArchiveBit) const {
    int64_t unix = DosDateTimeToUnix(pkHeader.TimeStamp);
    TFileTimestamps times;
    times.Valid = true;
    times.LastWriteTime = UnixToFileTime(unix);
    // A DOS time that converts to a negative Unix time is reported as EINVAL instead of being set.
    int rc = unix < 0 ? EINVAL : SetHandleTimestamps(Fd, times, false, false);
    if (rc != 0)
        Raise(_("Error setting timestamps of \"%s\""), DestFilename, esWarning | ekTimestamp,
              SystemErrorText(rc));
    // With ResetArchiveBit the archive bit is cleared. faDirectory is always masked off below,
    // since the target is a file.
    uint32_t attr = ResetArchiveBit ? pkHeader.Attr & ~faArchive : pkHeader.Attr;
    rc = SetHandleMode(Fd, pkHeader.Mode);
    // Attributes are set only after the mode succeeded. A failure of either step is raised as a
    // warning, not an error.
    if (rc == 0)
        rc = UpdateHandleAttr(Fd, DestFilename, attr & ~faDirectory);
    if (rc != 0)
        Raise(_("Error setting attributes of \"%s\""), DestFilename, esWarning | ekAttributes,
              SystemErrorText(rc));
}

bool TZipRead::ExtractToStream(int Index, TStream& sDest) {
    const TPkHeader& h = CheckedEntry(Index);
    std::string detail;
    uint32_t code = Transfer(
        h,
        [&](TStream& src, const TZipFileInfo& info) {
            return std::make_unique<TZipReadThread>(src, &sDest, nullptr, info, !FIsTemp,
                                                    FBufferSize, FOnProgress);
        },
        detail);
    if (ErrorKind(code) != 0)
        Raise(_("Error extracting from \"%s\""), ZName, WithSeverity(code), detail);
    // The destination is rewound so the caller reads the entry from its start.
    sDest.SetPosition(0);
    return true;
}

bool TZipRead::ExtractToStream(const std::string& Filename, TStream& sDest) {
    // The first entry whose decoded name matches exactly is extracted; the function returns false
    // when no entry matches.
    for (size_t i = 0; i < FileList.size(); ++i)
        if (FileList[i].Name == Filename)
            return ExtractToStream(static_cast<int>(i), sDest);
    return false;
}

void TZipRead::CompareToFile(int Index, const std::string& DestFilename) {
    CompareToFile(CheckedEntry(Index), DestFilename);
}

void TZipRead::CompareToFile(const TPkHeader& pkHeader, const std::string& RefFilename) {
    std::string detail;
    uint32_t code = Transfer(
        pkHeader,
        [&](TStream& src, const TZipFileInfo& info) -> std::unique_ptr<TZipReadThread> {
            // The lambda's return type is fixed to the base pointer so that the compare thread
            // fits the factory's signature.
            return std::make_unique<TZipCompareThread>(src, RefFilename, FEncryption.get(), info,
                                                       !FIsTemp, FBufferSize, FOnProgress);
        },
        detail);
    if (ErrorKind(code) == 0)
        return;
    // Only a content mismatch (ekVerify) sets FErrorFlag.
    FErrorFlag = ErrorKind(code) == ekVerify;
    throw EZipError(SafeFormat(_("Error comparing file from \"%s\" to \"%s\""),
                               {ZName, ExtractFileName(RefFilename)}),
                    WithSeverity(code), 0, detail);
}

// Cancels whichever worker is running and sets FCancelled, so ExtractFiles takes no further jobs.
// The cancel is also passed on to a twin reader working on a second thread.
void TZipRead::Cancel() {
    if (TZipReadThread* t = ZipThread.load())
        t->CancelThread();
    if (TCopyStreamThread* c = FCopyThread.load())
        c->CancelThread();
    FCancelled = true;
    if (TZipRead* twin = FTwin.load())
        twin->Cancel();
}

} // namespace tx
