#pragma once
// A verification run of a backup job (a ".vfj" file holds the keys of a backup job; the
// extension, or the option "verify", makes the run a verification): every stored copy of
// the job's destination is read back, a gzip copy expanded with its CRC and size checked,
// an encrypted copy decrypted and authenticated, every entry of a zip copy or archive
// expanded with its CRC (and AES authentication) checked; where the copy's source file
// still exists, the contents are compared. Each damaged copy and each difference is an
// error naming the file. Nothing is written into the destination: copies are expanded
// into a private temporary folder.

#include "engine/EngineLog.h"
#include "engine/JobSpec.h"

#include <atomic>
#include <string>

namespace tx {

// The engine's exit code: 0 every copy is sound and like its source, 4 errors, 5 stopped.
int RunVerify(const TBackupJobSpec& job, const std::string& runRoot, TEngineLog& log,
              const std::atomic<bool>& stop);

} // namespace tx
