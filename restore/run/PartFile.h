#pragma once
// A restored file is written under a temporary name beside its destination and renamed
// over the destination only once it is complete, so that a failed, skipped or stopped
// restore leaves an existing file as it was and no half-written file behind. The name is
// unpredictable and the worker creates the file anew without following a link; times
// and modes are set on the open file. Renaming replaces whatever has the final name (a
// link is replaced, never written through).

#include <cstdint>
#include <string>

namespace tx::Internal {

class TPartFile {
public:
    explicit TPartFile(std::string dest);
    // Removes the temporary file unless it was committed.
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // 0, or the transfer error code of a temporary name that could not be taken.
    uint32_t Error() const { return error_; }
    // Where the worker writes; empty when Error() is set.
    const std::string& Name() const { return temp_; }
    // Renames the written file to the destination: 0, or the transfer error code of a
    // failed rename (the temporary file is then removed).
    uint32_t Commit();

private:
    std::string dest_;
    std::string temp_;
    uint32_t error_ = 0;
    bool committed_ = false;
};

// The last write time of a stored file in Unix seconds; 0 when it cannot be read.
int64_t StoredFileTime(const std::string& path);

} // namespace tx::Internal
