#pragma once
// Listing one folder of a backup: its files and subfolders with size and time, in name
// order. Symbolic links to folders are reported as links and never followed.

#include "formats/FileTimes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

struct TFolderEntry {
    std::string Name;
    bool IsDir = false;
    bool IsLink = false; // a link to a folder (the scans skip such folders)
    int64_t Size = 0;
    int64_t MTime = 0; // last write time, Unix seconds
};

// Returns 0 or the errno of the failure to open the folder; entries that vanish while
// being listed are left out.
int ListFolder(const std::string& dir, std::vector<TFolderEntry>& out);

// Local date-time value (days since 1899-12-30, local time) of a Unix time and back.
inline TDateTime UnixToLocalDateTime(int64_t unix) {
    return FileTimeToLocalDateTime(UnixToFileTime(unix));
}
inline int64_t LocalDateTimeToUnix(TDateTime value) {
    return FileTimeToUnix(LocalDateTimeToFileTime(value));
}

} // namespace tx
