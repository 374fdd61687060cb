#pragma once
// A restored file is written into a private folder beside its destination and renamed
// over the destination only once it is complete, so that a failed, skipped or stopped
// restore leaves an existing file as it was and no half-written file behind. The folder
// is made new with an unpredictable name and mode 0700: nobody else can put a link where
// the worker writes, and times and modes set by name there reach the restored file only.
// Renaming replaces whatever has the final name (a link is replaced, never written
// through).

#include <cstdint>
#include <string>

namespace tx::Internal {

class TPartFile {
public:
    explicit TPartFile(std::string dest);
    // Removes the temporary file and its folder unless it was committed.
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // 0, or the transfer error code of a private folder that could not be made.
    uint32_t Error() const { return error_; }
    // Where the worker writes; empty when Error() is set.
    const std::string& Name() const { return temp_; }
    // Renames the written file to the destination: 0, or the transfer error code of a
    // failed rename (the temporary file is then removed).
    uint32_t Commit();

private:
    std::string dest_;
    std::string folder_;
    std::string temp_;
    uint32_t error_ = 0;
    bool committed_ = false;
};

// The last write time of a stored file in Unix seconds; 0 when it cannot be read.
int64_t StoredFileTime(const std::string& path);

} // namespace tx::Internal
