#pragma once
// Scans of backup folders: the files of one folder for a whole-directory restore (name
// mapping, file filter, security copies), and the scan of a schedule's run folders for
// the newest version of every file up to a chosen day.

#include "restore/FolderListing.h"
#include "restore/NameMapping.h"
#include "restore/TxFileList.h"

#include <functional>
#include <string>
#include <vector>

namespace tx {

class TTextFilter;

enum TBakMode { bmIgnore = 0, bmExclude = 1, bmInclude = 2 };

struct TDirScanOptions {
    const TTextFilter* Filter = nullptr; // none: every file passes
    bool UnpackGz = false;
    bool UnpackZip = false;
    TBakMode BakMode = bmIgnore;
    std::string BakSuffix = "bak-#";
    double BakDate = 0; // with bmInclude: files up to the end of this day count
};

// Collects the files among the entries of one folder under the names they are restored
// with; of several files for one name the latest wins. Links and the engine's state file
// are left out. Returns how many were collected.
size_t CollectFolderFiles(const std::string& folder, const std::vector<TFolderEntry>& entries,
                          const TDirScanOptions& options, TFileCopyList& out);

// The subfolders among the entries, without links to folders.
std::vector<std::string> RealSubFolders(const std::vector<TFolderEntry>& entries);

struct TScanHooks {
    std::function<bool()> Stopped;         // the user stopped the scan
    std::function<void()> WaitWhilePaused; // returns when the run is not paused
    std::function<void(size_t)> Found;     // files found so far
};

struct TScheduleScanOptions {
    const TTextFilter* Filter = nullptr; // on the stored name
    double RestDay = 0;                  // versions up to the end of this day
    std::string SubDirMask = "*.*";      // run folders to scan
    std::string DriveMask;               // folders inside each run folder; empty: none
};

// Lists, for every relative name below the run folders of root, the newest stored
// version not later than the restore day. False when the scan was stopped (the list then
// holds what was found).
bool ScheduleScan(const std::string& root, const TScheduleScanOptions& options,
                  const TScanHooks& hooks, TFileCopyList& out);

} // namespace tx
