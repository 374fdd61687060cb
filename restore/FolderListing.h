#pragma once
// Listing one folder of a backup: its files, subfolders and symbolic links with size and
// time, in name order. Links are reported as links (with the size and time of the link
// itself) and never followed.

#include "formats/FileTimes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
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

// The entries of an open folder from the names alone, in name order, as the folder tells
// their kind: sizes and times stay 0 (links are not yet known to name a folder), so that a
// long list can be shown before StatFolderEntry fills them in. Only entries of a kind the
// folder does not tell are stat-ed here. Returns 0 or the errno of reading the folder.
int ListFolderNames(int dirFd, std::vector<TFolderEntry>& out);

// Fills in size and time of one entry of an open folder (for links: whether they name a
// folder); false when it vanished or is neither a file, a folder nor a link.
bool StatFolderEntry(int dirFd, TFolderEntry& entry);

// What StatFolderEntry found for one entry.
struct TEntryStat {
    bool Kept = false; // false: vanished or of another kind since it was listed
    bool IsDir = false;
    int64_t Size = 0;
    int64_t MTime = 0;
};

// Stats the entries of an open folder in batches on one or (for large folders) two threads
// and hands each batch, with the index of its first entry, to OnBatch on the thread that
// stat-ed it. The entries' names must stay as they are while it runs; destroying it stops
// the threads and waits for them. It closes dirFd.
class TFolderStatter {
public:
    using TOnBatch = std::function<void(size_t first, std::vector<TEntryStat> stats)>;
    static constexpr size_t kBatch = 4096;

    TFolderStatter(int dirFd, const std::vector<TFolderEntry>& entries, TOnBatch onBatch);
    ~TFolderStatter();
    // Waits until every entry has been stat-ed.
    void Wait();
    TFolderStatter(const TFolderStatter&) = delete;
    TFolderStatter& operator=(const TFolderStatter&) = delete;

private:
    void Run();

    const int FDirFd;
    const std::vector<TFolderEntry>& FEntries;
    const TOnBatch FOnBatch;
    std::atomic<size_t> FNext{0};
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

// Local date-time value (days since 1899-12-30, local time) of a Unix time and back.
inline TDateTime UnixToLocalDateTime(int64_t unix) {
    return FileTimeToLocalDateTime(UnixToFileTime(unix));
}
inline int64_t LocalDateTimeToUnix(TDateTime value) {
    return FileTimeToUnix(LocalDateTimeToFileTime(value));
}

} // namespace tx
