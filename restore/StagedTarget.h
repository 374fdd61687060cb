#pragma once
// A restore into a folder that leaves the folder as it was unless the whole restore
// succeeds: the files are restored into a private staging folder inside the destination
// (the same file system, so that moving them is a rename) and moved into place only when
// the run has ended without errors. Clearing the destination, when asked, also waits
// until then. A discarded staging folder leaves the destination's entries and times as
// they were.

#include <ctime>
#include <string>
#include <vector>

namespace tx {

class TStagedTarget {
public:
    // Makes the staging folder (".txrestore-" and six random characters, mode 0700) in dest,
    // which must exist, after removing staging folders that a killed run left there.
    explicit TStagedTarget(std::string dest);
    // Removes the staging folder with what it holds unless it was committed.
    ~TStagedTarget();
    TStagedTarget(const TStagedTarget&) = delete;
    TStagedTarget& operator=(const TStagedTarget&) = delete;

    // 0, or the errno of the staging folder that could not be made.
    int Error() const { return error_; }
    // Where the restore writes.
    const std::string& Path() const { return stage_; }
    // Whether anything was restored into the staging folder.
    bool HoldsEntries() const;

    // Removes the destination's own entries when clear is set, then moves every staged
    // entry to its place: a file replaces what has its name (a link is replaced, never
    // written through), a folder is merged into a folder of its name. Without clear, a
    // file where the backup has a folder (or the other way round) stops the commit before
    // anything moved, and the staging folder is discarded. Returns the paths (below the
    // destination) that stood in the way or could not be removed or moved; empty on
    // success.
    std::vector<std::string> Commit(bool clear);

private:
    void RemoveStaleStages() const;
    static void FindConflicts(const std::string& from, const std::string& to,
                              std::vector<std::string>& conflicts);
    void ClearDestination(std::vector<std::string>& failed) const;
    static void MoveEntries(const std::string& from, const std::string& to,
                            std::vector<std::string>& failed);

    std::string dest_;
    std::string stage_;
    int error_ = 0;
    bool committed_ = false;
    struct timespec times_[2] = {}; // the destination's access and write time before
    bool timesKnown_ = false;
};

} // namespace tx
