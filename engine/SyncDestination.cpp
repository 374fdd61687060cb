/*
 * Removes from a job's destination the stored copies and folders whose source is gone.
 * SynchronizeDestination skips the single-archive storage, then hands each existing source folder
 * and its mirror to one Synchronizer. Walk lists a mirror folder, and Visit decides for each
 * entry: recurse into a folder whose source folder still exists, remove one whose source folder is
 * gone, keep the folder archive and the state file, and keep a file while any of its candidate
 * source names exists. Remove counts each success in FRemoved, which the caller returns.
 */
#include "engine/SyncDestination.h"

#include "engine/ArchiveReplace.h"
#include "engine/BackupState.h"
#include "engine/DestinationLayout.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "platform/Trash.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tx {

namespace {

// lstat does not follow links, so a symbolic link in the source counts as present even when its
// target is missing, and its stored copy stays.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

class Synchronizer {
public:
    Synchronizer(const TBackupJobSpec& job, TEngineLog& log) : FJob(job), FLog(log) {}

    // Walks the mirror 'dest' of the source folder 'source'.
    void Walk(const std::string& dest, const std::string& source) {
        DIR* dir = opendir(dest.c_str());
        if (!dir)
            return;
        // The names are collected and the directory closed before any entry is visited, so
        // removals never happen in the middle of reading the same folder.
        std::vector<std::pair<std::string, bool>> entries;
        while (dirent* e = readdir(dir))
            if (IsRealEntry(e->d_name))
                entries.emplace_back(e->d_name, e->d_type == DT_DIR);
        closedir(dir);
        for (const auto& [name, isDir] : entries)
            Visit(dest + "/" + name, source, name, isDir);
    }

    int Removed() const { return FRemoved; }

private:
    void Visit(const std::string& path, const std::string& source, const std::string& name,
               bool isDir) {
        // A folder's archive holds what is left of its folder: its entries are kept in
        // step when it is written.
        if (FJob.Storage() == TStorage::ZipPerFolder && IsArchiveFileName(name, FJob.ZipName))
            return;
        // d_type may not mark a folder on every file system, so a folder is also recognised by
        // checking its path.
        if (isDir || DirectoryExists(path)) {
            if (Exists(source + "/" + name))
                Walk(path, source + "/" + name);
            else
                Remove(path, true);
            return;
        }
        if (name == kStateFileName)
            return;
        // The copy stays when any of the candidate source names for the stored name exists in the
        // source folder; only when none does is it removed.
        for (const auto& candidate : SourceNamesOfStored(FJob, name))
            if (Exists(source + "/" + candidate))
                return;
        Remove(path, false);
    }

    void Remove(const std::string& path, bool isDir) {
        int rc = 0;
        // MoveToTrash and unlink give an error code; DeleteDirectoryTree gives only success or
        // failure, so its failure is reported as EIO.
        if (FJob.UseRecycler)
            rc = MoveToTrash(path);
        else if (isDir)
            rc = DeleteDirectoryTree(path, true) ? 0 : EIO;
        else
            rc = unlink(path.c_str()) == 0 ? 0 : errno;
        // A failed removal is logged and not counted, so the total counts only entries actually
        // gone.
        if (rc != 0) {
            FLog.Error(SafeFormat(_("Could not delete \"%s\": %s"), {path, SystemErrorText(rc)}));
            return;
        }
        ++FRemoved;
        FLog.Detail(SafeFormat(_("Deleted: %s"), {path}));
    }

    const TBackupJobSpec& FJob;
    TEngineLog& FLog;
    int FRemoved = 0;
};

} // namespace

// A source whose folder does not exist is skipped, so its mirror is left whole rather than
// emptied.
int SynchronizeDestination(const TBackupJobSpec& job, const std::string& runRoot, TEngineLog& log) {
    // The one archive drops the entries of files that are gone when it is written.
    if (job.Storage() == TStorage::ZipArchive)
        return 0;
    Synchronizer sync(job, log);
    for (const auto& source : job.Sources)
        if (DirectoryExists(source.Source))
            sync.Walk(DestinationFolder(runRoot, job, source.Source), source.Source);
    return sync.Removed();
}

} // namespace tx
