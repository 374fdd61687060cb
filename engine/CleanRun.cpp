/*
 * Removes the stored copies whose source file is gone. RunClean scans each source that exists and
 * feeds its folders to TArchiveClean, which builds a copy plan: every archive entry whose source
 * file still exists becomes an unchanged task. The archives are rewritten from that plan, and the
 * destination synchronised, only when every source was read without error and no stop came.
 * CleanArchives compares each archive's entry names before and after the rewrite to log and count
 * what went.
 */
#include "engine/CleanRun.h"

#include "engine/ArchiveCarryOver.h"
#include "engine/ArchiveStorer.h"
#include "engine/BackupRun.h"
#include "engine/CopyPlan.h"
#include "engine/DestinationLayout.h"
#include "engine/SyncDestination.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <cerrno>
#include <map>
#include <set>
#include <sys/stat.h>

namespace tx {

namespace {

// Gone means not there; a file that cannot be looked at (a folder without search
// permission) may still be there.
bool Gone(const std::string& path, struct stat& st) {
    // Any other lstat failure, such as EACCES, counts as present, so the entry is kept.
    return lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::set<std::string> EntryNames(const std::string& archive, const TBackupJobSpec& job) {
    std::set<std::string> names;
    TOldArchive old(archive, job);
    for (const auto& [name, entry] : old.Files())
        names.insert(name);
    return names;
}

struct TArchiveClean {
    const TBackupJobSpec& Job;
    std::string RunRoot;
    TEngineLog& Log;
    TCopyPlan Plan;
    std::set<std::string> Archives;

    // The folders of a source and the entries of its archives whose files are there.
    void AddSource(const TSourceSpec& source, const TSourceListing& listing) {
        std::string destBase = DestinationFolder(RunRoot, Job, source.Source);
        for (const auto& dir : listing.Dirs) {
            std::string folder = ExcludeTrailingPathDelimiter(AddPath(destBase, dir));
            Plan.DestFolders.push_back(folder);
            // In the per-folder form, each destination folder has its own archive, named ZipName.
            // Its entries are names inside the matching source folder.
            if (Job.Storage() == TStorage::ZipPerFolder)
                AddArchive(AddPath(folder, Job.ZipName),
                           ExcludeTrailingPathDelimiter(AddPath(source.Source, dir)));
        }
    }

    void AddOneArchive() {
        std::string archive = AddPath(RunRoot, Job.ZipName);
        Archives.insert(archive);
        for (const auto& name : EntryNames(archive, Job)) {
            // In the single archive, entry names are paths below RunRoot. SourceFolderOf maps the
            // entry's folder back to its source folder, and an entry outside the mirrored folders
            // gets no task.
            std::string folder = ExtractFileDir(AddPath(RunRoot, name));
            std::string sourceFolder = SourceFolderOf(RunRoot, Job, folder);
            if (!sourceFolder.empty())
                Keep(AddPath(sourceFolder, ExtractFileName(name)), folder, name);
        }
    }

    void AddArchive(const std::string& archive, const std::string& sourceFolder) {
        // insert returns false for an archive already taken up, so it is not read or planned
        // twice.
        if (!Archives.insert(archive).second)
            return;
        for (const auto& name : EntryNames(archive, Job))
            Keep(AddPath(sourceFolder, name), ExtractFileDir(archive), name);
    }

    void Keep(const std::string& source, const std::string& destFolder, const std::string& entry) {
        struct stat st {};
        // Only a missing source file loses its task. The entries come from the archive, not from
        // the listing, so files the filters now leave out keep theirs.
        if (Gone(source, st))
            return;
        TCopyTask task;
        task.SourcePath = source;
        task.File = {ExtractFileName(source), st.st_size, st.st_mtim, st.st_ctim, st.st_mode};
        task.DestFolder = destFolder;
        task.EntryName = entry;
        Plan.UnchangedTasks.push_back(std::move(task));
    }
};

// Writes the archives anew without the entries of files that are gone; logs each.
int CleanArchives(TArchiveClean& clean, const std::atomic<bool>& stop) {
    std::map<std::string, std::set<std::string>> before;
    for (const auto& archive : clean.Archives)
        before[archive] = EntryNames(archive, clean.Job);
    TBackupJobSpec job = clean.Job;
    // The storer works on a copy of the job with SyncMode set, and the plan runs in Normal mode;
    // the caller's job stays as it was.
    job.SyncMode = true;
    clean.Plan.Mode = TRunMode::Normal;
    if (job.Storage() == TStorage::ZipArchive)
        StoreInOneArchive(job, clean.RunRoot, clean.Plan, clean.Log, stop);
    else
        StoreInFolderArchives(job, clean.RunRoot, clean.Plan, clean.Log, stop);
    int removed = 0;
    for (const auto& [archive, names] : before) {
        std::set<std::string> after = EntryNames(archive, clean.Job);
        // Each name present before and absent after counts once. For example, an archive holding
        // a, b and c that is rewritten to a and c logs b and adds 1.
        for (const auto& name : names)
            if (!after.count(name)) {
                clean.Log.Info(SafeFormat(_("Deleted: %s"), {archive + ":" + name}));
                ++removed;
            }
    }
    return removed;
}

} // namespace

int RunClean(const TBackupJobSpec& job, const std::string& destRoot, const std::string& runRoot,
             TEngineLog& log, const std::atomic<bool>& stop) {
    bool sourceMissing = false;
    TArchiveClean archives{job, runRoot, log, {}, {}};
    for (const auto& source : job.Sources) {
        // A missing folder below an existing source is skipped without an error or a
        // missing-source mark.
        if (!DirectoryExists(source.Source) && BelowExistingSource(job, source.Source))
            continue; // its copies go with the folder, as the source above it shows
        if (!DirectoryExists(source.Source)) {
            log.Error(SafeFormat(_("Source directory not found: %s"), {source.Source}));
            sourceMissing = true;
            continue;
        }
        TSourceListing listing = ScanSource(source, job.GlobalDirMasks, {destRoot, runRoot},
                                            [&] { return stop.load(); });
        for (const auto& error : listing.Errors)
            log.Error(error);
        archives.AddSource(source, listing);
    }
    int removed = 0;
    // Any error logged so far, including a missing source or a read error from the scan, blocks
    // every removal.
    if (log.ErrorCount() > 0 || stop) {
        log.Info(_("Nothing is removed: the sources could not be read completely"));
    } else {
        if (job.Storage() == TStorage::ZipArchive)
            archives.AddOneArchive();
        if (job.Storage() == TStorage::ZipArchive || job.Storage() == TStorage::ZipPerFolder)
            removed += CleanArchives(archives, stop);
        // A stop during the archive rewrite also skips synchronising the per-file copies.
        if (!stop)
            removed += SynchronizeDestination(job, runRoot, log);
    }
    if (stop)
        log.Error(_("The cleanup was aborted by the user"));
    log.Info(SafeFormat(_("%d removed, %d errors"), {removed, log.ErrorCount()}));
    // Order of precedence: a stop (5) beats a missing source (3), which beats other errors (4). A
    // missing source also logs an error, yet the run returns 3.
    if (stop)
        return 5;
    if (sourceMissing)
        return 3;
    return log.ErrorCount() > 0 ? 4 : 0;
}

} // namespace tx
