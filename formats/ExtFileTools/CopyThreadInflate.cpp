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
    std::optional<TWriteBehind> behind;
    std::optional<TTransferBuffer> own;
    if (dest && length >= kWriteBehindFrom)
        behind.emplace([this, dest](const uint8_t* p, size_t n) { return WriteOut(*dest, p, n); },
                       FBufSize);
    else
        own.emplace(FBufSize);
    uint8_t* out = behind ? behind->Buffer() : own->data();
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
        result = inflater.Inflate(out, FBufSize, produced);
        bool stuck =
            produced == 0 && inflater.InputLeft() == before && result != TRawInflate::irEnd;
        if (stuck || result == TRawInflate::irCorrupt)
            return esError | ekCorrupt; // damaged or cut-off deflate data
        if (produced > 0) {
            UpdateCrc(out, produced);
            ReportProgress(acUnCompress, speedLimit, UTotal + static_cast<int64_t>(produced));
            uint32_t rc = 0;
            if (behind) {
                rc = behind->Put(produced);
                out = behind->Buffer();
            } else if (dest) {
                rc = WriteOut(*dest, out, produced);
            }
            if (rc != 0)
                return rc;
        }
        UTotal += static_cast<int64_t>(produced);
        if (UserBreak())
            return ekUserBreak;
    }
    return behind ? behind->Finish() : 0;
}

} // namespace tx
