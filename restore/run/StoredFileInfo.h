#pragma once
// What the headers of a stored copy say about the file they hold: the name stored with
// it, whether it is encrypted and its original size; whether a file with a copy's
// extension is a copy the backup made at all (a user's own "x.gz" without our header is
// restored as it is); and whether a password opens an encrypted copy.

#include "restore/NameMapping.h"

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

// A single-file zip copy; another archive (or a user's file that is no copy of ours),
// restored as it is; or a copy of ours that cannot be read (an error of the restore).
enum TZipCopyKind { zkSingleFileCopy = 0, zkOtherArchive = 1, zkUnreadable = 2 };
TZipCopyKind ExamineZipCopy(const std::string& path, TStoredFileInfo& info);

// Whether a ".gz" (encrypted false) or ".gze" (true) file carries the gzip frame of our
// copies (with the size subfield); a ".enc" file the encrypted-copy header.
bool IsOwnGzipCopy(const std::string& path, bool encrypted);
bool IsOwnEncryptedCopy(const std::string& path);

// MapStoredName, then a look at the file: a name whose header is not that of our copy
// (a user's own "x.gz", "x.enc" or archive "x.zip") is restored as it is, under its
// own name. A zip copy of ours that cannot be read stays a zip copy (its restore fails).
TMappedName MapStoredFile(const std::string& path, const std::string& name, bool unpackGz,
                          bool unpackZip);

enum class TPasswordFit { NotEncrypted, Fits, Wrong };
// Checks the password (cipher bytes) against the password-check bytes of an encrypted
// copy (".enc", ".gze" or an AES zip copy), without decrypting its data; NotEncrypted
// for other files and for copies whose header cannot be read.
TPasswordFit CheckCopyPassword(const std::string& path, const std::string& password);

} // namespace tx
