#pragma once
// Stores one source file in the destination in the job's per-file form: a plain copy,
// an encrypted copy (".enc"), a gzip copy (".gz", ".gze") or a single-entry zip copy
// (".zip"). The data goes to a temporary name beside the final one and is renamed over
// it only when complete, so a failure never leaves a half-written file under the final
// name. Safe to use from several threads: each Store call has its own cipher.

#include "engine/JobSpec.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tx {

struct TStoreResult {
    uint32_t Code = 0; // transfer error code; 0 success
    std::string Text;  // the message for a failure
    // A warning (such as a time stamp that could not be set) leaves complete data.
    bool Ok() const { return Code == 0 || (Code & 0xF00) == 0x200; }
};

class TFileStorer {
public:
    TFileStorer(const TBackupJobSpec& job, const std::atomic<bool>& stop);

    // Stores 'source' as 'destFinal' (which already carries the stored suffix).
    TStoreResult Store(const std::string& source, const std::string& destFinal) const;

private:
    const TBackupJobSpec& FJob;
    const std::atomic<bool>& FStop;
};

// The name a copy is written under until it is complete.
std::string TemporaryNameOf(const std::string& destFinal);

} // namespace tx
