// Raw inflate of TCopyThread: gzip copies and deflated zip entries.

#include "formats/ExtFileTools/CopyThread.h"

#include "formats/ExtFileTools/WriteBehind.h"
#include "formats/RawInflate.h"

#include <algorithm>
#include <optional>

namespace tx {

namespace {

// From this much deflate data on, the output is written on a second thread while the next
// is inflated: writing into the page cache takes about a third of the time inflating does.
// Less is over before a thread pays, and zip extraction runs two entries at once already.
constexpr int64_t kWriteBehindFrom = 4 << 20;

// Where inflated output goes: written on the worker's thread, or handed to a writer thread.
// Put and Finish return 0 or the first failure's code, with its system error in SysError.
class TInflateOutput {
public:
    TInflateOutput(TStream* dest, size_t bufSize, bool behind) : FDest(dest), FBufSize(bufSize) {
        if (behind)
            FBehind.emplace(
                [this](const uint8_t* p, size_t n) { return WriteWhole(*FDest, p, n, FSysError); },
                bufSize);
        else
            FOwn.emplace(bufSize);
    }

    uint8_t* Buffer() { return FBehind ? FBehind->Buffer() : FOwn->data(); }
    size_t BufSize() const { return FBufSize; }
    // Writes or hands over the first size bytes of Buffer(); a new Buffer() follows.
    uint32_t Put(size_t size) {
        if (FBehind)
            return FBehind->Put(size);
        return FDest ? WriteWhole(*FDest, FOwn->data(), size, FSysError) : 0;
    }
    uint32_t Finish() { return FBehind ? FBehind->Finish() : 0; }
    // Read only after a failure, when the writer has stopped.
    int SysError() const { return FSysError; }

private:
    TStream* FDest;
    size_t FBufSize;
    int FSysError = 0;
    std::optional<TTransferBuffer> FOwn;
    std::optional<TWriteBehind> FBehind; // last: it stops writing before the rest goes
};

} // namespace

uint32_t TCopyThread::InflateStream(TStream& source, TStream* dest, bool speedLimit) {
    int64_t length = 0;
    try {
        length = source.Size() - source.Position() - 8;
    } catch (const EStreamError& e) {
        SetSysError(e.ErrorCode);
        return esError | ekRead;
    }
    return length < 0 ? esError | ekCorrupt : InflateStream(source, dest, speedLimit, length);
}

uint32_t TCopyThread::InflateStream(TStream& source, TStream* dest, bool speedLimit,
                                    int64_t length) {
    TRawInflate inflater;
    TInflateOutput output(dest, FBufSize, dest && length >= kWriteBehindFrom);
    int64_t inLeft = length;
    for (auto result = TRawInflate::irMore; result != TRawInflate::irEnd;) {
        WaitIfPaused();
        if (inflater.InputLeft() == 0 && inLeft > 0) {
            size_t want = static_cast<size_t>(std::min<int64_t>(inLeft, FBufSize));
            size_t got = 0;
            try {
                got = source.Read(FBuffer.data(), want);
            } catch (const EStreamError& e) {
                SetSysError(e.ErrorCode);
            }
            if (got < want)
                return esError | ekRead;
            inLeft -= static_cast<int64_t>(got);
            CTotal += static_cast<int64_t>(got);
            inflater.SetInput(FBuffer.data(), got);
        }
        size_t before = inflater.InputLeft();
        size_t produced = 0;
        result = inflater.Inflate(output.Buffer(), output.BufSize(), produced);
        bool stuck =
            produced == 0 && inflater.InputLeft() == before && result != TRawInflate::irEnd;
        if (stuck || result == TRawInflate::irCorrupt)
            return esError | ekCorrupt; // damaged or cut-off deflate data
        if (produced > 0) {
            UpdateCrc(output.Buffer(), produced);
            ReportProgress(acUnCompress, speedLimit, UTotal + static_cast<int64_t>(produced));
            if (uint32_t rc = output.Put(produced)) {
                SetSysError(output.SysError());
                return rc;
            }
        }
        UTotal += static_cast<int64_t>(produced);
        if (UserBreak())
            return ekUserBreak;
    }
    uint32_t rc = output.Finish();
    if (rc != 0)
        SetSysError(output.SysError());
    return rc;
}

} // namespace tx
