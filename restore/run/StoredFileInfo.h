#pragma once
// What the headers of a stored gzip copy or single-file zip copy say about the file they
// hold: the name stored with it, whether it is encrypted and its original size.

#include <cstdint>
#include <string>

namespace tx {

struct TStoredFileInfo {
    std::string Name; // as stored (may be empty in a gzip header)
    bool Encrypted = false;
    int KeyMode = 0;
    int64_t Size = -1; // original size, -1 when not stored
};

// False when the gzip header cannot be read.
bool ExamineGzipCopy(const std::string& path, TStoredFileInfo& info);

enum TZipCopyKind { zkSingleFileCopy = 0, zkOtherArchive = 1, zkUnreadable = 2 };
TZipCopyKind ExamineZipCopy(const std::string& path, TStoredFileInfo& info);

} // namespace tx
