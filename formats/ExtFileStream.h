#pragma once
// File streams that report failures by operating-system code (errno).

#include "formats/Streams.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tx {

// File modes: access in the low two bits, sharing in bits 4-6 (Linux has no share
// modes; the bits are accepted and ignored). A high byte of 0xFF creates or truncates,
// never through a symbolic link at the name.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

class EExtFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Raised only by CopyFileWithTimes.
class ECopyError : public EExtFileStreamError {
public:
    using EExtFileStreamError::EExtFileStreamError;
};

class TExtFileStream : public THandleStream {
public:
    // Raise EExtFileStreamError "Cannot create file "%s". %s" or
    // "Cannot open file "%s". %s" with the absolute name and the system's message.
    TExtFileStream(const std::string& fileName, uint16_t mode);
    TExtFileStream(const std::string& fileName, uint16_t mode, mode_t rights);

    using THandleStream::Read;
    using THandleStream::Write;
    // 0 or the errno of the failed call, instead of raising.
    int Read(void* buffer, size_t count, size_t& actual);
    int Write(const void* buffer, size_t count, size_t& actual);

    const std::string FileName;
};

class EWriteFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Flags of the destination's write mode.
constexpr uint32_t wmSequentialScan = 0x08000000;
constexpr uint32_t wmWriteThrough = 0x80000000;

// A destination file opened for writing only, never through a link: created new (the
// name must be free), or with overwrite emptying a file of that name; a link there, or a
// file with other names too (hard links), is removed and a new file made. A new file
// gets the permissions 'rights' (less the umask). Raises EWriteFileStreamError with
// SystemErrorText.
class TWriteFileStream : public THandleStream {
public:
    TWriteFileStream(const std::string& fileName, bool overwrite,
                     uint32_t writeMode = wmSequentialScan, uint16_t shareMode = 0,
                     mode_t rights = 0666);
};

// The name made absolute against the current folder.
std::string ExpandFileName(const std::string& fileName);

} // namespace tx
