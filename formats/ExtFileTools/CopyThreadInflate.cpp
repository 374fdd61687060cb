// Raw inflate of TCopyThread: gzip copies and deflated zip entries.

#include "formats/ExtFileTools/CopyThread.h"

#include "formats/ExtFileTools/WriteBehind.h"
#include "formats/RawInflate.h"

#include <algorithm>

namespace tx {

uint32_t TCopyThread::InflateStream(TStream& source, TStream* dest, bool speedLimit) {
    int64_t length = 0;
    try {
        // The last 8 bytes are the gzip trailer, not deflate data. For example, size 1000 at
        // position 20 leaves 972 bytes to inflate; a negative result means the stream cannot even
        // hold the trailer, so it counts as corrupt.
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
    TWorkerOutput output(dest, FBufSize, length >= kWriteBehindFrom,
                         [this](int error) { SetSysError(error); });
    int64_t inLeft = length;
    for (auto result = TRawInflate::irMore; result != TRawInflate::irEnd;) {
        WaitIfPaused();
        // New input is read only after the inflater has used up the previous buffer, and never
        // past length, so trailer bytes are never fed to it.
        if (inflater.InputLeft() == 0 && inLeft > 0) {
            size_t want = static_cast<size_t>(std::min<int64_t>(inLeft, FBufSize));
            size_t got = 0;
            try {
                got = source.Read(FBuffer.data(), want);
            } catch (const EStreamError& e) {
                SetSysError(e.ErrorCode);
            }
            // After a caught exception got stays 0, so the error flows into this short-read check.
            if (got < want)
                return esError | ekRead;
            inLeft -= static_cast<int64_t>(got);
            CTotal += static_cast<int64_t>(got);
            inflater.SetInput(FBuffer.data(), got);
        }
        size_t before = inflater.InputLeft();
        size_t produced = 0;
        result = inflater.Inflate(output.Buffer(), output.BufSize(), produced);
        // The inflater made no progress and has not ended, for example because the input ran out
        // before the deflate stream's end. Without this check the loop would spin forever.
        bool stuck =
            produced == 0 && inflater.InputLeft() == before && result != TRawInflate::irEnd;
        if (stuck || result == TRawInflate::irCorrupt)
            return esError | ekCorrupt; // damaged or cut-off deflate data
        if (produced > 0) {
            UpdateCrc(output.Buffer(), produced);
            // UTotal is only advanced at the loop's end, so the produced bytes are added here to
            // report the new total.
            ReportProgress(acUnCompress, speedLimit, UTotal + static_cast<int64_t>(produced));
            if (uint32_t rc = output.Put(produced))
                return rc;
        }
        UTotal += static_cast<int64_t>(produced);
        if (UserBreak())
            return ekUserBreak;
    }
    return output.Finish();
}

} // namespace tx
