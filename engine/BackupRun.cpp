#include "engine/BackupRun.h"

#include "engine/ArchiveStorer.h"
#include "engine/BackupFolders.h"
#include "engine/BackupState.h"
#include "engine/CopyPlan.h"
#include "engine/DestinationLayout.h"
#include "engine/FileStorer.h"
#include "engine/StoredCopy.h"
#include "engine/SyncDestination.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>

namespace tx {

namespace {

int64_t ChangeTime(const TSourceFile& f) {
    return std::max<int64_t>(f.MTime.tv_sec, f.CTime.tv_sec);
}

// Whether the stored copy holds the source as it is now: the size it records and its
// time. A copy that records no size counts as outdated.
bool StoredCopyIsCurrent(const TBackupRun& run, const TCopyTask& task) {
    struct stat st {};
    if (stat(task.StoredPath.c_str(), &st) != 0)
        return false;
    if (RecordedSourceSize(task.StoredPath, task.SourcePath) != task.File.Size)
        return false;
    return SameFileTime(st.st_mtim.tv_sec, task.File.MTime.tv_sec, run.Job.Timespan,
                        run.Job.IgnoreDst);
}

// The stored suffix of a file of the listing; logs where the name had to be changed
// because the copy of another file takes it.
std::string SuffixInListing(const TBackupRun& run, const TSourceFile& file,
                            const std::unordered_set<std::string>& names,
                            const std::string& sourceFolder) {
    std::string suffix = StoredSuffixAmong(
        run.Job, file.RelPath, [&](const std::string& rel) { return names.contains(rel); });
    if (suffix != StoredSuffix(run.Job, file.RelPath))
        run.Log.Info(SafeFormat(
            _("Warning: \"%s\" is stored as \"%s\" because the copy "
              "of another file has its name"),
            {AddPath(sourceFolder, file.RelPath), ExtractFileName(file.RelPath) + suffix}));
    return suffix;
}

// The time from which on changed files are copied; 0 copies everything.
int64_t ChangedSince(const TBackupRun& run, const TBackupState& state) {
    int64_t since = run.Mode == TRunMode::Differential  ? state.LastFull
                    : run.Mode == TRunMode::Incremental ? state.LastRun
                                                        : 0;
    if (since == 0 && (run.Mode == TRunMode::Differential || run.Mode == TRunMode::Incremental))
        run.Log.Info(_("No previous full backup found: all files are copied"));
    return since;
}

void AddSource(const TBackupRun& run, const TSourceSpec& source, int64_t since, TCopyPlan& plan) {
    plan.Mode = run.Mode;
    TSourceListing listing = ScanSource(source, run.Job.GlobalDirMasks, {run.DestRoot, run.RunRoot},
                                        [&] { return run.Stop.load(); });
    for (const auto& note : listing.Skipped)
        run.Log.Info(note);
    for (const auto& error : listing.Errors)
        run.Log.Error(error);
    std::string destBase = DestinationFolder(run.RunRoot, run.Job, source.Source);
    std::string entryBase = MakeRelativePath(run.RunRoot, destBase);
    for (const auto& dir : listing.Dirs)
        plan.DestFolders.push_back(ExcludeTrailingPathDelimiter(AddPath(destBase, dir)));
    bool perFile =
        run.Job.Storage() != TStorage::ZipArchive && run.Job.Storage() != TStorage::ZipPerFolder;
    std::unordered_set<std::string> names;
    for (const auto& file : listing.Files)
        names.insert(file.RelPath);
    for (auto& file : listing.Files) {
        TCopyTask task;
        task.SourcePath = AddPath(source.Source, file.RelPath);
        task.DestFolder = ExtractFileDir(AddPath(destBase, file.RelPath));
        task.EntryName = AddPath(entryBase, file.RelPath);
        task.StoredPath = AddPath(destBase, file.RelPath) +
                          (perFile ? SuffixInListing(run, file, names, source.Source)
                                   : StoredSuffix(run.Job, file.RelPath));
        task.File = std::move(file);
        bool copy = run.Mode == TRunMode::Full || (since > 0 && ChangeTime(task.File) >= since) ||
                    (since == 0 &&
                     (!perFile || run.Mode != TRunMode::Normal || !StoredCopyIsCurrent(run, task)));
        if (copy)
            plan.Tasks.push_back(std::move(task));
        else
            plan.UnchangedTasks.push_back(std::move(task));
    }
    plan.Unchanged = static_cast<int>(plan.UnchangedTasks.size());
}

// Stores the per-file copies on one thread more than the machine has cores, each copy on
// the thread that took it: while one waits on the disk the others compress, and on a
// machine busy with other programs the run still gets its share of the processors.
int StoreFiles(const TBackupRun& run, const TCopyPlan& plan, TBackupFolders& folders) {
    TFileStorer storer(run.Job, run.Stop);
    std::atomic<size_t> next{0};
    std::atomic<int> copied{0};
    auto work = [&] {
        for (size_t i = next++; i < plan.Tasks.size() && !run.Stop; i = next++) {
            const TCopyTask& task = plan.Tasks[i];
            TFileBytes bytes(run.Progress, task.SourcePath, task.File.Size);
            int rc = folders.Make(task.DestFolder);
            TStoreResult result =
                rc == 0 ? storer.Store(task.SourcePath, task.StoredPath,
                                       [&bytes](int64_t done) { bytes.Reached(done); })
                        : TStoreResult{1, SystemErrorText(rc)};
            if (run.Stop && !result.Ok())
                break; // the copy was cut short by the stop: no fault of the file
            bytes.Finish();
            if (result.Ok()) {
                ++copied;
                run.Log.Detail(task.SourcePath + " => " + task.StoredPath);
                if (result.Code != 0)
                    run.Log.Info(task.SourcePath + ": " + result.Text);
            } else {
                run.Log.Error(task.SourcePath + ": " + result.Text);
            }
        }
    };
    unsigned threads = run.Slow ? 1 : std::max(2u, std::thread::hardware_concurrency() + 1);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    return copied;
}

// Makes the folders of the sources (with EmptyDirs) and removes the temporary files an
// interrupted run may have left in them.
void PrepareFolders(const TBackupRun& run, const TCopyPlan& plan, TBackupFolders& folders) {
    for (const auto& folder : plan.DestFolders) {
        if (run.Job.EmptyDirs)
            if (int rc = folders.Make(folder); rc != 0)
                run.Log.Error(SafeFormat(_("Could not create directory \"%s\": %s"),
                                         {folder, SystemErrorText(rc)}));
        RemoveLeftoverTemporaries(folder);
    }
}

// The archive forms decide entry by entry whether a file keeps the entry it has: every
// file of a completed run neither stored anew nor failed kept it.
int UnchangedCount(const TBackupRun& run, const TCopyPlan& plan, int copied, int failed) {
    TStorage storage = run.Job.Storage();
    if (run.Stop || (storage != TStorage::ZipArchive && storage != TStorage::ZipPerFolder))
        return plan.Unchanged;
    int files = static_cast<int>(plan.Tasks.size() + plan.UnchangedTasks.size());
    return std::max(0, files - copied - failed);
}

// The files the run copies become the total a status window counts against.
void ShowPlan(const TBackupRun& run, const TCopyPlan& plan) {
    if (!run.Progress)
        return;
    int64_t bytes = 0;
    for (const auto& task : plan.Tasks)
        bytes += task.File.Size;
    run.Progress->AddToTotal(static_cast<int64_t>(plan.Tasks.size()), bytes);
    run.Progress->SetPhase(TRunPhase::Copying);
}

void ShowPhase(const TBackupRun& run, TRunPhase phase, const std::string& where = {}) {
    if (!run.Progress)
        return;
    run.Progress->SetPhase(phase);
    run.Progress->SetCurrentFile(where);
}

int Store(const TBackupRun& run, const TCopyPlan& plan) {
    switch (run.Job.Storage()) {
    case TStorage::ZipArchive:
        return StoreInOneArchive(run.Job, run.RunRoot, plan, run.Log, run.Stop, run.Progress);
    case TStorage::ZipPerFolder:
        return StoreInFolderArchives(run.Job, run.RunRoot, plan, run.Log, run.Stop, run.Progress);
    default: {
        TBackupFolders folders(run.RunRoot, run.Job);
        PrepareFolders(run, plan, folders);
        return StoreFiles(run, plan, folders);
    }
    }
}

// Records the run's start as the time from which the next incremental (and, for a full
// run, differential) runs copy changes. A run that missed files (errors, a missing
// source) is not recorded: the next runs copy again what changed since the last
// complete run, the missed files among it.
void RecordRun(const TBackupRun& run, TBackupState state, int64_t started, bool complete) {
    if (!complete) {
        run.Log.Info(_("The run is not recorded as complete: the next run copies the files "
                       "it missed"));
        return;
    }
    if (run.Mode == TRunMode::Full)
        state.LastFull = started;
    state.LastRun = started;
    if (int rc = WriteBackupState(run.DestRoot, state); rc != 0)
        run.Log.Error(SafeFormat(_("Could not write \"%s\": %s"),
                                 {AddPath(run.DestRoot, kStateFileName), SystemErrorText(rc)}));
}

} // namespace

bool SameFileTime(int64_t a, int64_t b, int span, bool ignoreDst) {
    int64_t d = a > b ? a - b : b - a;
    return d <= span || (ignoreDst && (d > 3600 ? d - 3600 : 3600 - d) <= span);
}

bool BelowExistingSource(const TBackupJobSpec& job, const std::string& dir) {
    return std::any_of(job.Sources.begin(), job.Sources.end(), [&](const TSourceSpec& s) {
        return dir.size() > s.Source.size() && dir.compare(0, s.Source.size(), s.Source) == 0 &&
               dir[s.Source.size()] == '/' && DirectoryExists(s.Source);
    });
}

int RunBackup(const TBackupRun& run) {
    int64_t started = std::time(nullptr);
    TBackupState state = ReadBackupState(run.DestRoot);
    int64_t since = ChangedSince(run, state);
    TCopyPlan plan;
    bool sourceMissing = false;
    for (const auto& source : run.Job.Sources) {
        if (!DirectoryExists(source.Source)) {
            if (BelowExistingSource(run.Job, source.Source)) {
                run.Log.Info(
                    SafeFormat(_("Nothing to copy, folder does not exist: %s"), {source.Source}));
            } else {
                run.Log.Error(SafeFormat(_("Source directory not found: %s"), {source.Source}));
                sourceMissing = true;
            }
            continue;
        }
        ShowPhase(run, TRunPhase::Scanning, source.Source);
        AddSource(run, source, since, plan);
    }
    ShowPlan(run, plan);
    int errorsBefore = run.Log.ErrorCount();
    int copied = Store(run, plan);
    int unchanged = UnchangedCount(run, plan, copied, run.Log.ErrorCount() - errorsBefore);
    bool sync = run.Job.SyncMode && run.Mode != TRunMode::Differential &&
                run.Mode != TRunMode::Incremental && !run.Stop;
    if (sync)
        ShowPhase(run, TRunPhase::Removing, run.RunRoot);
    int removed = sync ? SynchronizeDestination(run.Job, run.RunRoot, run.Log) : 0;
    if (run.Stop)
        run.Log.Error(_("The backup was aborted by the user"));
    else
        RecordRun(run, state, started, !sourceMissing && run.Log.ErrorCount() == 0);
    run.Log.Info(SafeFormat(_("%d files copied, %d unchanged, %d removed, %d errors"),
                            {copied, unchanged, removed, run.Log.ErrorCount()}));
    if (run.Progress)
        run.Progress->SetCounts(copied, unchanged, removed);
    if (run.Stop)
        return 5;
    if (sourceMissing)
        return 3;
    return run.Log.ErrorCount() > 0 ? 4 : 0;
}

} // namespace tx
