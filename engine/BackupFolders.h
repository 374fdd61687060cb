#pragma once
// Makes the folders of a backup: each takes the permissions of the source folder it
// mirrors (with full access for the owner, who writes into it), so that nothing is more
// open in the backup than in its source; a link or a file found where a folder belongs
// is replaced by the folder, never followed. Safe to use from several threads.

#include "engine/JobSpec.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace tx {

class TBackupFolders {
public:
    TBackupFolders(const std::string& runRoot, const TBackupJobSpec& job);

    // Makes the folder and every missing parent below the run's root; 0 or errno.
    int Make(const std::string& folder);

private:
    int MakeOne(const std::string& folder);

    std::string FRunRoot;
    const TBackupJobSpec& FJob;
    std::mutex FMutex;
    std::unordered_map<std::string, int> FDone; // folder -> result of this run
};

} // namespace tx
