#pragma once
// Windows-style attribute bits on a Linux file system: read-only is the absence of the
// owner's write permission, hidden a leading dot in the name, directory and reparse
// point (symbolic link) the kind of entry; all other bits (archive, system, ...) live in
// the user.DOSATTRIB extended attribute as Samba keeps them, where the file system has
// extended attributes.

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tx {

constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faNormal = 0x80;
constexpr uint32_t faReparsePoint = 0x400;

// 0 or errno. Without a stored value a file reports the archive bit, as a freshly
// written file does on Windows.
int GetFileAttr(const std::string& path, uint32_t& attr, bool followLinks = true);
// 0 or errno. faNormal alone clears every bit; the directory and reparse-point bits
// are taken from the entry, not set.
int SetFileAttr(const std::string& path, uint32_t attr, bool followLinks = true);

// GetFileAttr of an entry whose mode (st_mode) the caller has just read.
uint32_t FileAttrOfEntry(const std::string& path, mode_t mode, bool followLinks = true);
// The same of the open file fd, whose name is path.
uint32_t FileAttrOfHandle(int fd, const std::string& path, mode_t mode);
// SetFileAttr that leaves an entry alone when it carries those attributes already.
int UpdateFileAttr(const std::string& path, uint32_t attr, bool followLinks = true);

// UpdateFileAttr of the open file; 'path' is its name (for the hidden bit).
int UpdateHandleAttr(int fd, const std::string& path, uint32_t attr);
// UpdateHandleAttr of a regular file made new by the caller (it carries no extended
// attribute yet) whose permissions are mode: nothing is read back from the file.
int UpdateNewHandleAttr(int fd, const std::string& path, mode_t mode, uint32_t attr);

// Reads the attributes, sets (clear = false) or clears the bits and writes only when
// the value changed. 0 or errno (ENOENT for a missing file).
int ChangeFileAttributes(const std::string& path, uint32_t bits, bool clear,
                         bool followLinks = true);

} // namespace tx
