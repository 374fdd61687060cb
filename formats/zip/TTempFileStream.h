#pragma once
// A temporary file that is deleted when the stream is freed. It gets the given name in
// the folder, or a unique name beginning with it when that name is taken; it is always
// created new (never through an existing file or link).

#include "formats/Streams.h"

#include <string>

namespace tx {

class TTempFileStream : public THandleStream {
public:
    // Raises EStreamError with errno when the file cannot be created.
    TTempFileStream(const std::string& Dir, const std::string& Name);
    ~TTempFileStream() override;

    const std::string& FileName() const { return FName; }

private:
    std::string FName;
};

} // namespace tx
