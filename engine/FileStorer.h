#pragma once
// Stores one source file in the destination in the job's per-file form: a plain copy,
// an encrypted copy (".enc"), a gzip copy (".gz", ".gze") or a single-entry zip copy
// (".zip"). The data goes to a new temporary file of an unpredictable name beside the
// final one (created exclusively, never through a link) and is renamed over the final
// name only when complete, so a failure never leaves a half-written file under the final
// name and a link planted at either name is replaced, never written through. Safe to use
// from several threads: each Store call has its own cipher.

#include "engine/JobSpec.h"

#include <atomic>
#include <cstdint>
#include <functional>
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

    // Stores 'source' as 'destFinal' (which already carries the stored suffix). A stop
    // asked for meanwhile ends the copy within a buffer and removes what was written.
    // 'onBytes' hears how many bytes of the source are done, on the copying thread.
    TStoreResult Store(const std::string& source, const std::string& destFinal,
                       const std::function<void(int64_t)>& onBytes = {}) const;

private:
    const TBackupJobSpec& FJob;
    const std::atomic<bool>& FStop;
};

// A new name for a copy of destFinal until it is complete: destFinal, "~txtmp." and
// random letters.
std::string TemporaryNameOf(const std::string& destFinal);
// Whether a file name is one TemporaryNameOf gives. (A user's file named so is stored
// under another name in every form but the plain one, where it would be taken for a
// leftover; the random tail makes that unlikely.)
bool IsTemporaryName(const std::string& fileName);
// Removes the temporary files that an interrupted run left in the folder; the count.
int RemoveLeftoverTemporaries(const std::string& folder);

} // namespace tx
