#pragma once
// TBackupThread copies one task's changed files into the job's destination, one after
// the other, plainly, as gzip copies or as single-entry zip archives, keeping earlier
// versions; it reports one log line per file. Each copy is written under an unpredictable
// temporary name beside its final name and renamed into place only when complete, so a
// final name never holds a partial copy.

#include "watchdog/MatchList.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tx {

struct TBackupOrder {
    int Id = 1;         // 1-based number of the task
    std::string Dest;   // destination folder, with trailing "/"
    std::string Base;   // the task's source folder
    std::string Drv;    // drive-folder pattern; empty for the full original structure
    std::string NoComp; // comma-separated extensions that are not compressed
    int Compress = 0;   // 0 plain, 1 gzip copies, 2 zip archives
    int Retain = 0;     // earlier versions to keep, 0..3
};

// Where and how one source file is stored.
struct TStoredFile {
    std::string Folder; // destination folder of the file
    std::string Plain;  // Folder + the file's name
    std::string Suffix; // ".gz", ".zip" or none
    bool Deflate = false;
    std::string Final() const { return Plain + Suffix; }
};

// 'name' is relative to the order's Base.
TStoredFile StoredFileOf(const TBackupOrder& order, const TMatchList& noComp,
                         const std::string& name);

// The text with every byte that is not part of valid UTF-8 shown as U+FFFD, for logs.
std::string LogSafeText(const std::string& text);

class TBackupThread {
public:
    using TStringMsg = std::function<void(const std::string& line)>;

    // Starts at once. 'onMsg' receives each log line and 'onDone' the end, on this thread.
    TBackupThread(TBackupOrder order, std::vector<std::string> files, TStringMsg onMsg,
                  std::function<void()> onDone);
    // Waits for the end.
    ~TBackupThread();
    TBackupThread(const TBackupThread&) = delete;
    TBackupThread& operator=(const TBackupThread&) = delete;

    bool Finished() const { return FFinished.load(); }

private:
    void Execute();
    std::string BackupFile(const std::string& name);

    std::vector<std::string> FFileList;
    TMatchList FNoCompList{true};
    TBackupOrder FOrder;
    TStringMsg FOnStringMsg;
    std::function<void()> FOnDone;
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

} // namespace tx
