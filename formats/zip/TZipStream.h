#pragma once
// The open archive file (or one segment of it): a file stream whose write failures
// raise EWriteFileStreamError.

#include "formats/ExtFileStream.h"

#include <memory>
#include <string>

namespace tx {

class TZipStream : public TExtFileStream {
public:
    // Raises EExtFileStreamError when the file cannot be opened or created.
    TZipStream(const std::string& FileName, uint16_t Mode) : TExtFileStream(FileName, Mode) {}

    // An existing file for reading.
    static std::unique_ptr<TZipStream> OpenRead(const std::string& FileName);
    // A new (or truncated) file.
    static std::unique_ptr<TZipStream> Create(const std::string& FileName);

    using TExtFileStream::Write;
    // Writes all bytes or raises EWriteFileStreamError.
    size_t Write(const void* Buffer, size_t Count) override;
};

} // namespace tx
