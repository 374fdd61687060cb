#pragma once
// Progress reporting shared by the cipher, the transfer workers and the zip reader.

#include <cstdint>
#include <functional>

namespace tx {

enum TFileAction {
    acNone,
    acCopy,
    acCompress,
    acUnCompress,
    acEncrypt,
    acDecrypt,
    acVerify,
    acZipVerify,
    acAddVerify,
    acFtpWrite,
    acFtpRead,
    acScan,
    acZipCopy,
    acSegmentCopy,
    acPrepare
};

// Progress of a file operation. A negative ACount announces the total of the phase that
// starts, a positive one the amount done so far. ASpeedLimit is a hint that the operation
// may be throttled. Called on the thread that runs the operation.
using TFileProgressEvent =
    std::function<void(TFileAction AAction, int64_t ACount, bool ASpeedLimit)>;

} // namespace tx
