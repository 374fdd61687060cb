#pragma once
// The thread of one folder watcher: an inotify instance with a watch on every folder of
// the tree. Watches are added for folders that appear (and such a folder is read at once,
// so that what was made in it before its watch existed is reported as added) and dropped
// for folders that go away. A move within the tree is paired by its cookie into the old
// and the new name; a file written and closed is reported as modified once, not for
// every write. A lost list of changes (queue overflow) is error 1022.
//
// The thread touches only its own descriptors and folder table; each record it reports is
// a copy handed to the report function (which posts it on), so nothing is shared.

#include "watchdog/WatchTypes.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct inotify_event;

namespace tx {

// A folder that cannot be watched (the message names the folder and the system's code).
class EWatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TWatchRecord {
    bool IsError = false;
    int ErrorCode = 0;
    std::string Text; // the name relative to the watched folder, or the error text
    TWatchAction Action = waAdded;
};

class TDirWatchThread {
public:
    using TReport = std::function<void(TWatchRecord)>;

    // Opens the folder and sets up the watches, then runs at once. 'watchLimit' caps the
    // number of watched folders (0: only the system's limit). Raises EWatchError when the
    // folder cannot be opened.
    TDirWatchThread(std::string directory, TReport report, size_t bufferSize, TWatchOptions options,
                    bool watchSubTree, size_t watchLimit = 0);
    // Signals the end and waits for it.
    ~TDirWatchThread();
    TDirWatchThread(const TDirWatchThread&) = delete;
    TDirWatchThread& operator=(const TDirWatchThread&) = delete;

    // The next batch of changes read is thrown away and reported as lost (error 1022),
    // as when the system's queue overflows.
    void DropNextBatch() { FDropNext = true; }
    // The number of folders watched when the thread started.
    size_t InitialWatches() const { return FInitialWatches; }

private:
    struct TPendingMove {
        uint32_t Cookie = 0;
        std::string Name;
        bool IsDir = false;
    };

    void Execute();
    bool ReadBatch();
    bool HandleEvent(const ::inotify_event& event, const std::string& name);
    void HandleFolderEvent(uint32_t mask, const std::string& name, bool isDir, uint32_t cookie);
    void FlushPendingMove();
    void AddTree(const std::string& relative, bool reportContent);
    bool AddWatch(const std::string& relative);
    bool IsLeafFolder(const std::string& path) const;
    void DropTree(const std::string& relative);
    void ReportChange(TWatchAction action, const std::string& name, bool isDir);
    void ReportError(int code, const std::string& text);
    std::string FullPath(const std::string& relative) const;
    uint32_t EventMask() const;

    std::string FDirectory; // with trailing "/"
    TReport FReport;
    TWatchOptions FOptions;
    bool FWatchSubTree;
    size_t FWatchLimit;
    std::vector<char> FIOResult;
    int FNotifyHandle = -1;
    int FAbortEvent = -1;
    int FRootWatch = -1;
    bool FLimitReported = false;
    bool FCountsSubFolders = false;
    size_t FInitialWatches = 0;
    std::atomic<bool> FDropNext{false};
    std::unordered_map<int, std::string> FFolders; // watch -> folder relative to the root
    TPendingMove FPendingMove;
    std::thread FThread;
};

} // namespace tx
