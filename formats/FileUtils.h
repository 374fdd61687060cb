#pragma once
// The file layer under every transfer: file data records, time stamps, plain copies,
// tree deletion and directory tests. Routines return 0 or an errno value unless stated
// otherwise; CopyFileWithTimes raises ECopyError.

#include "formats/FileAttributes.h"
#include "formats/FileTimes.h"
#include "formats/Streams.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tx {

struct TFileTimestamps {
    bool Valid = false;
    TFileTime CreationTime = 0;
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;

    void Reset() { *this = TFileTimestamps(); }
    // Local date-time values: creation time from cTime, last write and last access
    // time from mTime.
    void SetTimeStamps(TDateTime cTime, TDateTime mTime);
};

// An open stream that stands for a source, with the buffer size to read it with.
struct TFileStreamData {
    TStream* Stream = nullptr;
    size_t BufferSize = 0;

    void Reset() { *this = TFileStreamData(); }
};

// One source file as the workers see it.
struct TFileData {
    std::string FileName; // without folder
    std::string FullPath;
    TFileStreamData StreamData;
    int64_t FileSize = 0;
    uint32_t FileAttr = faArchive;
    mode_t FileMode = 0; // POSIX permission bits; 0 when unknown
    TFileTimestamps TimeStamps;

    void Reset() { *this = TFileData(); }
};

// Fills the record from the file (following links); false when it does not exist.
bool GetFileData(const std::string& path, TFileData& data);
// The same from the open file fd, whose name is path: no name is looked up.
bool GetHandleData(int fd, const std::string& path, TFileData& data);

// Sets the time stamps (creation time cannot be set on Linux and is skipped). A record
// that is not Valid sets the current time. With guard, a time that names no date or
// lies more than one day ahead becomes the current time; without it such a time gives
// EINVAL. allThree sets last access time too, else only the last write time. With
// followLinks a link's target gets the times, the link itself when it has no target.
int SetFileTimestamps(const std::string& path, const TFileTimestamps& times, bool guard = true,
                      bool followLinks = true, bool allThree = true);

// SetFileTimestamps of an open file.
int SetHandleTimestamps(int fd, const TFileTimestamps& times, bool guard = true,
                        bool allThree = true);

// Sets the POSIX permission bits (0 leaves them).
int SetFileMode(const std::string& path, mode_t mode);
int SetHandleMode(int fd, mode_t mode);

// Copies a settings file with its last write time (guarded), permissions and the
// attributes (attributes < 0: those of the source). Raises ECopyError.
void CopyFileWithTimes(const std::string& source, const std::string& dest, int64_t attributes = -1,
                       size_t bufferSize = 65536);

// Copies the bytes; 0, an errno value, or ENOSPC when fewer bytes were written than read.
// The same name for both does nothing.
int CopyFileContent(const std::string& source, const std::string& dest, size_t bufferSize = 262144);

// Deletes the files and folders below path, and path itself when deleteRoot. Symbolic
// links are removed, never followed. True when nothing failed.
bool DeleteDirectoryTree(const std::string& path, bool deleteRoot);

// True when the folder holds no entry (a missing folder holds none).
bool IsDirectoryEmpty(const std::string& path);
// Whether dir holds a file matching "*.ext" (case-insensitive).
bool FileMaskExists(const std::string& dir, const std::string& ext);

// Creates or truncates the file and writes the UTF-8 byte-order mark.
int CreateUtf8TextFile(const std::string& path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder with every missing parent; 0 or errno.
int ForceDirectories(const std::string& path);
// Last write time as a local date-time value; 0 when the file (or folder) is missing.
TDateTime GetFileLastWriteTime(const std::string& path);
TDateTime GetDirectoryLastWriteTime(const std::string& path);
// Sets the last write time from a DOS date/time.
int SetFileLastWriteDosTime(const std::string& path, uint32_t dosTime);
bool IsReparsePoint(const std::string& path);

} // namespace tx
