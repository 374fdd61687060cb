#pragma once
// The files a run copies, each with where it goes.

#include "engine/EngineOptions.h"
#include "engine/SourceScan.h"

#include <string>
#include <vector>

namespace tx {

struct TCopyTask {
    std::string SourcePath;  // full path of the source file
    std::string DestFolder;  // the destination folder of the file's own folder
    std::string EntryName;   // path below the run's root ("Drv/home/ann/a.txt")
    std::string StoredPath;  // the per-file copy's final path (folder, name and suffix)
    TSourceFile File;
};

struct TCopyPlan {
    TRunMode Mode = TRunMode::Normal;
    std::vector<TCopyTask> Tasks;
    // The files the run mode leaves out as unchanged: an archive that is written anew
    // takes their entries over from the archive it replaces.
    std::vector<TCopyTask> UnchangedTasks;
    std::vector<std::string> DestFolders; // every destination folder of the sources
    int Unchanged = 0;
};

} // namespace tx
