#pragma once
// A restored file is written under a temporary name beside its destination and renamed
// over the destination only once it is complete, so that a failed, skipped or stopped
// restore leaves an existing file as it was and no half-written file behind. The name is
// unpredictable and the file is created new (never through a link, never an existing
// file). Times and modes are set on the open file. Renaming replaces whatever has the
// final name (a link is replaced, never written through).
//
// Given the destination's folder open (dirFd), the file is made (mode 0600) and renamed
// relative to that folder and kept open for the worker (TakeHandle): a link put in place
// of the folder or of a folder above it meanwhile is never followed. Without it, the name
// is taken and given back at once, and the worker makes the file anew there.

#include <cstdint>
#include <fcntl.h>
#include <string>

namespace tx::Internal {

class TPartFile {
public:
    // dest: the destination's path; dirFd: its folder, open, or AT_FDCWD.
    explicit TPartFile(std::string dest, int dirFd = AT_FDCWD);
    // Removes the temporary file unless it was committed.
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // 0, or the transfer error code of a temporary file that could not be made.
    uint32_t Error() const { return error_; }
    // The temporary file's path; empty when Error() is set.
    const std::string& Name() const { return temp_; }
    // The open temporary file, handed over to the caller (-1 once taken or on error).
    int TakeHandle();
    // Renames the written file to the destination: 0, or the transfer error code of a
    // failed rename (the temporary file is then removed).
    uint32_t Commit();

private:
    // The names the calls take: relative to dirFd_, or the paths themselves.
    const char* At(const std::string& path) const;

    std::string dest_;
    std::string temp_;
    int dirFd_;
    int fd_ = -1;
    uint32_t error_ = 0;
    bool committed_ = false;
};

// The last write time of a stored file in Unix seconds; 0 when it cannot be read.
int64_t StoredFileTime(const std::string& path);

} // namespace tx::Internal
