/*
 * Stores the files of a copy plan as zip archives, either one archive at the run root or one
 * archive per destination folder, and returns how many files were read and stored. Each archive
 * goes through WriteArchive. Decide splits the files into those to read now and old entries to
 * take over. SameAsOld skips rewriting when nothing would change; otherwise Replace writes the
 * archive through a TArchiveReplacement and commits it. The TOldArchive is opened after
 * RecoverArchive and shared by Decide and WriteEntries, which copies its entries into the new
 * archive.
 */
#include "engine/ArchiveStorer.h"

#include "engine/ArchiveCarryOver.h"
#include "engine/ArchiveReplace.h"
#include "engine/BackupFolders.h"
#include "engine/DestinationLayout.h"
#include "engine/EntryCompressor.h"
#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipWrite.h"
#include "formats/zip/ZipRecords.h"
#include "platform/Translation.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace tx {

namespace {

TZipEntryOptions EntryOptions(const TCopyTask& task, bool compress) {
    TZipEntryOptions options;
    options.Compress = compress;
    options.DosTime = UnixToDosDateTime(task.File.MTime.tv_sec);
    // The DOS read-only attribute mirrors a cleared owner write bit: mode 0444 gives
    // faArchive|faReadOnly, mode 0644 gives faArchive alone.
    options.Attr = (task.File.Mode & 0200) ? faArchive : faArchive | faReadOnly;
    options.Mode = task.File.Mode & 07777;
    return options;
}

// The entry still holds the file as it is: same size, time and permissions.
bool EntryIsCurrent(const TPkHeader& entry, const TCopyTask& task) {
    // Both times pass through UnixToDosDateTime, so two modification times that map to the same
    // DOS stamp count as equal. Only the 0777 permission bits are compared.
    return entry.USize == static_cast<uint64_t>(task.File.Size) &&
           entry.TimeStamp == UnixToDosDateTime(task.File.MTime.tv_sec) &&
           entry.Mode == (task.File.Mode & 0777);
}

// Task points into the copy plan, which must outlive every spec and content list built from it.
struct TNamedTask {
    const TCopyTask* Task;
    std::string Name; // of its entry
};

struct TArchiveSpec {
    std::string Path;
    uint64_t SegmentSize = 0;
    // For folder archives the entry name is the bare file name; for the single archive it is the
    // path relative to the run root.
    std::vector<TNamedTask> Listed;    // files to store unless their entry is current
    std::vector<TNamedTask> Unchanged; // files the run mode leaves out
    std::vector<std::string> Folders;  // folder entries
};

struct TArchiveRun {
    const TBackupJobSpec& Job;
    TRunMode Mode;
    TEngineLog& Log;
    const std::atomic<bool>& Stop;
    TRunProgress* Progress;
    // Only Normal and Full runs drop entries of files that are gone; Differential and Incremental
    // runs never do.
    bool Sync() const {
        return Job.SyncMode && (Mode == TRunMode::Normal || Mode == TRunMode::Full);
    }
};

// What the new archive holds: files to read now (with the entry to keep should that
// fail) and entries taken over.
struct TContents {
    // Fresh, FreshNames and Fallback are parallel vectors: the compressor's entry Index addresses
    // all three.
    std::vector<const TCopyTask*> Fresh;
    std::vector<std::string> FreshNames;
    std::vector<const TPkHeader*> Fallback; // per fresh file, may be null
    std::vector<std::pair<std::string, const TPkHeader*>> Carried;
    bool OthersMayRead = true;

    void AddFresh(const TNamedTask& t, const TPkHeader* previous) {
        Fresh.push_back(t.Task);
        FreshNames.push_back(t.Name);
        Fallback.push_back(previous);
        // A fallback entry may end up in the archive when reading fails, so its permissions count
        // too. Any entry without the others-read bit 0004 makes the archive 0600.
        OthersMayRead =
            OthersMayRead && (t.Task->File.Mode & 0004) && (!previous || (previous->Mode & 0004));
    }
    void AddCarried(const std::string& name, const TPkHeader* entry) {
        Carried.emplace_back(name, entry);
        OthersMayRead = OthersMayRead && (entry->Mode & 0004);
    }
};

// Works in three passes: listed files, files the mode leaves out, then old entries of files not in
// the plan. The set 'named' keeps the third pass from adding a name twice.
TContents Decide(const TArchiveRun& run, const TArchiveSpec& wanted, TOldArchive& old) {
    TContents c;
    std::set<std::string> named;
    for (const auto& t : wanted.Listed) {
        named.insert(t.Name);
        const TPkHeader* previous = old.Find(t.Name);
        // Only a Normal run reuses a current entry. Full rereads everything, and the other modes
        // listed these files because they changed.
        if (run.Mode == TRunMode::Normal && previous && EntryIsCurrent(*previous, *t.Task)) {
            c.AddCarried(t.Name, previous);
            // A kept file still counts as done in the progress, with its full size.
            TFileBytes(run.Progress, t.Task->SourcePath, t.Task->File.Size).Finish();
        } else
            c.AddFresh(t, previous);
    }
    // A file left out keeps the entry it has (read anew when that entry no longer suits
    // the job); an archive of changes alone (a new backup folder of the run) holds none
    // for it, like a folder of per-file copies.
    for (const auto& t : wanted.Unchanged) {
        // When Find gives no usable entry but the archive lists the name, or its contents are
        // unknown, the file is read anew rather than dropped.
        named.insert(t.Name);
        if (const TPkHeader* previous = old.Find(t.Name))
            c.AddCarried(t.Name, previous);
        else if (old.Unknown() || old.Files().count(t.Name))
            c.AddFresh(t, nullptr);
    }
    // Without synchronising, entries of files that left the plan are kept, provided Find accepts
    // them.
    if (!run.Sync())
        for (const auto& [name, entry] : old.Files())
            if (!named.count(name))
                if (const TPkHeader* kept = old.Find(name))
                    c.AddCarried(name, kept);
    return c;
}

// Nothing to read and every old entry kept, names hidden or not as the job asks: the old
// archive is the new one.
bool SameAsOld(const TArchiveRun& run, const TContents& c, const TArchiveSpec& wanted,
               const TOldArchive& old) {
    // Names count as hidden only when name encryption is asked and encryption is on. Every old
    // entry's flag must match this for the old archive to stand.
    bool hidden = run.Job.ZipEncryptNames && run.Job.Encrypt > 0;
    bool namesAsAsked = std::all_of(old.Files().begin(), old.Files().end(), [&](const auto& f) {
        return ((f.second.GpFlag & ZipFormat::kFlagEncName) != 0) == hidden;
    });
    // With nothing fresh, equal counts mean every old entry was taken over; the folder entries
    // must match as well.
    return old.Exists() && c.Fresh.empty() && c.Carried.size() == old.Files().size() &&
           std::set<std::string>(wanted.Folders.begin(), wanted.Folders.end()) == old.Folders() &&
           namesAsAsked;
}

unsigned Cores() {
    // hardware_concurrency may report 0, so at least one thread is used.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Writes the entries into zip; returns the number of files read and stored.
int WriteEntries(const TArchiveRun& run, TZipWrite& zip, const TArchiveSpec& wanted,
                 const TContents& c, const TOldArchive& old) {
    TEntryCompressor compressor(
        c.Fresh, [&](const TCopyTask& t) { return CompressesType(run.Job, t.SourcePath); }, Cores(),
        run.Stop, zip.Cipher());
    // Carried entries are written before any fresh one.
    for (const auto& [name, entry] : c.Carried)
        old.CopyEntry(zip, name, *entry);
    int stored = 0;
    while (auto entry = compressor.Next()) {
        if (run.Stop)
            break;
        const TCopyTask& task = *c.Fresh[entry->Index];
        const std::string& name = c.FreshNames[entry->Index];
        // Progress completes the file whether or not it could be read.
        TFileBytes(run.Progress, task.SourcePath, task.File.Size).Finish();
        if (!entry->Error.empty()) {
            run.Log.Error(task.SourcePath + ": " + entry->Error);
            // A file that cannot be read keeps its previous entry, if it had one, so the last copy
            // is not lost. It is not counted as stored.
            if (const TPkHeader* previous = c.Fallback[entry->Index])
                old.CopyEntry(zip, name, *previous);
            continue;
        }
        TZipEntryOptions options = EntryOptions(task, entry->Deflated);
        if (entry->Encrypted)
            zip.AddEncrypted(name, *entry->Data, entry->USize, entry->Deflated, options);
        else
            zip.AddPrepared(name, *entry->Data, entry->USize, entry->Crc, options);
        run.Log.Detail(task.SourcePath + " => " + wanted.Path + ":" + name);
        ++stored;
    }
    for (const auto& folder : wanted.Folders)
        zip.AddDirectory(folder);
    // Throwing here keeps Replace from committing a partial archive; WriteArchive returns 0
    // without logging when Stop is set.
    if (run.Stop)
        throw EZipError(_("Terminated by user"), ekUserBreak);
    return stored;
}

// Writes the archive anew and swaps it in; returns the number of files read and stored.
int Replace(const TArchiveRun& run, const TArchiveSpec& wanted, const TContents& c,
            const TOldArchive& old) {
    // Constructed first so that its destructor removes the private folder on every exit, including
    // exceptions thrown while writing.
    TArchiveReplacement replacement(wanted.Path);
    const TBackupJobSpec& job = run.Job;
    TZipWrite zip(replacement.NewName(), job.Encrypt > 0 ? job.Password : std::string(),
                  job.Encrypt, job.ZipEncryptNames, wanted.SegmentSize);
    zip.SetStopFlag(&run.Stop);
    int stored = WriteEntries(run, zip, wanted, c, old);
    // Close completes the archive and its segments before they are renamed into place.
    zip.Close();
    std::string error;
    if (!replacement.Commit(c.OthersMayRead ? 0644 : 0600, error)) {
        run.Log.Error(SafeFormat(_("Could not rename \"%s\""), {wanted.Path}) + ": " + error);
        // The old archive stays, so none of the files read count as stored.
        return 0;
    }
    return stored;
}

int WriteArchive(const TArchiveRun& run, const TArchiveSpec& wanted) {
    // Must run before TOldArchive opens the path, since an interrupted swap can leave the archive
    // file moved aside.
    RecoverArchive(wanted.Path);
    // The first pass uses the old archive; the second pass happens only after a read error on the
    // old one.
    for (bool useOld : {true, false}) {
        TOldArchive old(wanted.Path, run.Job, useOld);
        TContents contents = Decide(run, wanted, old);
        if (SameAsOld(run, contents, wanted, old)) {
            // Nothing is rewritten, but the permissions still follow the current files.
            SetArchiveMode(wanted.Path, contents.OthersMayRead ? 0644 : 0600);
            return 0;
        }
        try {
            return Replace(run, wanted, contents, old);
        } catch (const EZipError& e) {
            if (run.Stop)
                return 0;
            run.Log.Error(wanted.Path + ": " + e.what() +
                          (e.SysErrorMsg.empty() ? "" : " " + e.SysErrorMsg));
            // The old archive could not be read: the new one is made from the files alone.
            if (ErrorKind(e.ZipError) != ekRead || !useOld)
                return 0;
        }
    }
    return 0;
}

// Folders below the run root that hold no file entry, for folder entries.
std::vector<std::string> EmptyFolders(const TCopyPlan& plan, const std::string& runRoot) {
    // Marks every folder from a task's folder up to, but not including, the run root. With root /b
    // and task folder /b/x/y this marks /b/x/y and /b/x, and a listed folder /b/x/z becomes the
    // entry x/z.
    std::set<std::string> withFiles;
    for (const auto* tasks : {&plan.Tasks, &plan.UnchangedTasks})
        for (const auto& task : *tasks)
            for (std::string dir = task.DestFolder; dir.size() > runRoot.size();
                 dir = ExtractFileDir(dir))
                withFiles.insert(dir);
    std::vector<std::string> empty;
    for (const auto& folder : plan.DestFolders)
        if (!withFiles.count(folder) && folder.size() > runRoot.size())
            empty.push_back(MakeRelativePath(IncludeTrailingPathDelimiter(runRoot), folder));
    return empty;
}

// Removes the archive of a folder that holds no file any more.
void RemoveEmptyFolderArchive(const TArchiveRun& run, const std::string& archive) {
    // A folder with no archive has nothing to remove.
    if (!FileExists(archive))
        return;
    if (int rc = RemoveArchive(archive); rc != 0)
        run.Log.Error(SafeFormat(_("Could not delete \"%s\": %s"), {archive, SystemErrorText(rc)}));
    else
        run.Log.Detail(SafeFormat(_("Deleted: %s"), {archive}));
}

} // namespace

int StoreInOneArchive(const TBackupJobSpec& job, const std::string& runRoot, const TCopyPlan& plan,
                      TEngineLog& log, const std::atomic<bool>& stop, TRunProgress* progress) {
    TArchiveRun run{job, plan.Mode, log, stop, progress};
    TArchiveSpec archive;
    archive.Path = AddPath(runRoot, job.ZipName);
    archive.SegmentSize = static_cast<uint64_t>(job.ZipSplitSize);
    for (const auto& task : plan.Tasks)
        archive.Listed.push_back({&task, task.EntryName});
    for (const auto& task : plan.UnchangedTasks)
        archive.Unchanged.push_back({&task, task.EntryName});
    if (job.EmptyDirs)
        archive.Folders = EmptyFolders(plan, runRoot);
    return WriteArchive(run, archive);
}

int StoreInFolderArchives(const TBackupJobSpec& job, const std::string& runRoot,
                          const TCopyPlan& plan, TEngineLog& log, const std::atomic<bool>& stop,
                          TRunProgress* progress) {
    TArchiveRun run{job, plan.Mode, log, stop, progress};
    TBackupFolders folders(runRoot, job);
    // std::map processes folders sorted by path.
    std::map<std::string, TArchiveSpec> archives;
    // Every destination folder gets a spec even without files, so that empty ones can be removed
    // or made below.
    for (const auto& folder : plan.DestFolders)
        archives[folder].Path = AddPath(folder, job.ZipName);
    for (const auto* tasks : {&plan.Tasks, &plan.UnchangedTasks})
        for (const auto& task : *tasks) {
            TArchiveSpec& archive = archives[task.DestFolder];
            // Also sets the path for task folders missing from DestFolders.
            archive.Path = AddPath(task.DestFolder, job.ZipName);
            auto& list = tasks == &plan.Tasks ? archive.Listed : archive.Unchanged;
            list.push_back({&task, ExtractFileName(task.SourcePath)});
        }
    int stored = 0;
    for (const auto& [folder, archive] : archives) {
        if (stop)
            break;
        bool empty = archive.Listed.empty() && archive.Unchanged.empty();
        // In a synchronising run, a folder that no longer holds files loses its archive.
        if (empty && run.Sync())
            RemoveEmptyFolderArchive(run, archive.Path);
        if (empty && !job.EmptyDirs)
            continue;
        // The folder must exist before the archive is written into it; a failure skips only this
        // archive.
        if (int rc = folders.Make(folder); rc != 0) {
            log.Error(SafeFormat(_("Could not create directory \"%s\": %s"),
                                 {folder, SystemErrorText(rc)}));
            continue;
        }
        // With EmptyDirs an empty folder is made but gets no archive.
        if (empty)
            continue;
        stored += WriteArchive(run, archive);
    }
    return stored;
}

} // namespace tx
