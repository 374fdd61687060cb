// Raw inflate of TCopyThread: gzip copies and deflated zip entries.

#include "formats/ExtFileTools/CopyThread.h"

#include <algorithm>
#include <zlib.h>

namespace tx {

namespace {

struct InflateGuard {
    z_stream& zs;
    ~InflateGuard() { ::inflateEnd(&zs); }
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
    z_stream zs{};
    if (::inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return esError | ekCorrupt;
    InflateGuard guard{zs};
    TTransferBuffer out(FBufSize);
    int64_t inLeft = length;
    for (int zrc = Z_OK; zrc != Z_STREAM_END;) {
        WaitIfPaused();
        if (zs.avail_in == 0 && inLeft > 0) {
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
            zs.next_in = FBuffer.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        uInt before = zs.avail_in;
        zrc = ::inflate(&zs, Z_NO_FLUSH);
        size_t produced = out.size() - zs.avail_out;
        bool stuck = produced == 0 && zs.avail_in == before && zrc != Z_STREAM_END;
        if (stuck || (zrc != Z_OK && zrc != Z_STREAM_END && zrc != Z_BUF_ERROR))
            return esError | ekCorrupt; // damaged or cut-off deflate data
        if (produced > 0) {
            UpdateCrc(out.data(), produced);
            ReportProgress(acUnCompress, speedLimit, UTotal + static_cast<int64_t>(produced));
            if (dest)
                if (uint32_t rc = WriteOut(*dest, out.data(), produced))
                    return rc;
        }
        UTotal += static_cast<int64_t>(produced);
        if (UserBreak())
            return ekUserBreak;
    }
    return 0;
}

} // namespace tx
