#pragma once
// Listing one folder of a backup: its files, subfolders and symbolic links with size and
// time, in name order. Links are reported as links (with the size and time of the link
// itself) and never followed.

#include "formats/FileTimes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

struct TFolderEntry {
    std::string Name;
    bool IsDir = false;
    bool IsLink = false; // a symbolic link; IsDir when it names a folder (scans skip links)
    int64_t Size = 0;
    int64_t MTime = 0; // last write time, Unix seconds
};

// Returns 0 or the errno of the failure to open the folder; entries that vanish while
// being listed and entries other than files, folders and links are left out.
int ListFolder(const std::string& dir, std::vector<TFolderEntry>& out);

// Local date-time value (days since 1899-12-30, local time) of a Unix time and back.
inline TDateTime UnixToLocalDateTime(int64_t unix) {
    return FileTimeToLocalDateTime(UnixToFileTime(unix));
}
inline int64_t LocalDateTimeToUnix(TDateTime value) {
    return FileTimeToUnix(LocalDateTimeToFileTime(value));
}

} // namespace tx
