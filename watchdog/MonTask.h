#pragma once
// A monitor task binds one source folder to a backup job of the engine: the job gives the
// destination, its layout, the compression and the filters; the task collects the names
// of changed files below its folder until the next backup moment.

#include "formats/TextFilter.h"
#include "watchdog/DirectoryWatch.h"
#include "watchdog/MatchList.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tx {

class TBackupThread;

enum TMonTaskStatus { mtEnabled, mtDisabled, mtInvalid };
enum TRunStatus { rsOff, rsWatch, rsBackup, rsNone };

struct TMonFilter {
    bool IncludeSubDirs = false;
    bool IncludeExts = false;
    TMatchList SubDirList{true};
    TMatchList ExtList{true};
    TTextFilter SubDirFilter{false, true};
    TTextFilter FileFilter{true, true};

    // Whether a changed file (relative to the task's folder) is to be backed up.
    bool Passes(const std::string& name) const;
};

class TMonTask {
public:
    TMonTask(std::string ATask, std::string ADir);
    ~TMonTask();
    TMonTask(const TMonTask&) = delete;
    TMonTask& operator=(const TMonTask&) = delete;

    TRunStatus RunStatus() const;

    TMonTaskStatus MonStatus = mtEnabled;
    std::string BuTask;
    std::string Dir;
    std::string DestDir;
    std::string DrvId;
    std::string NoCompCommaText;
    int ErrCount = 0;
    int DestMode = 0;
    int Compress = 0;
    int RetainBak = 0;
    TMonFilter MonFilter;
    TMatchList FileList{false};
    TWatchOptions Watches{woFileName, woDirName, woSize, woLastWrite, woCreation};
    std::unique_ptr<TDirectoryWatch> DirWatch;
    std::unique_ptr<TBackupThread> BuThread;
    // The names handed to the running backup thread: kept in the settings until it ends,
    // so that a program killed during a backup copies them at its next start.
    std::vector<std::string> InFlight;
    // When monitoring of the folder began; after a lost list of changes, the files
    // changed since then that have no stored copy as they are now are queued again.
    std::chrono::system_clock::time_point WatchedSince{};
};

} // namespace tx
