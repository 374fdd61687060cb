/*
 * Builds restore lists of backup files keyed by the name they restore under, keeping the newest
 * time stamp per key. CollectFolderFiles handles one folder that is already listed, applying name
 * mapping and the security-copy rules. ScheduleScan walks each run folder, or matching drive
 * subfolders inside it, through TScheduleScanner, which recurses and reports progress and stop
 * requests through the hooks. Both go through KeepLatest, so one relative name found in several
 * runs or folders ends as one entry.
 */
#include "restore/DirectoryScan.h"
#include "formats/PathUtils.h"

#include "formats/TextFilter.h"
#include "restore/run/StoredFileInfo.h"

#include <cmath>

namespace tx {
namespace {

bool Passes(const TTextFilter* filter, const std::string& name) {
    return !filter || filter->MatchesFilter(name);
}

// Time values count days, so floor drops the time of day: 45000.75 gives 45001.0, the start of the
// next day, used as an exclusive limit.
double EndOfDay(double day) {
    return std::floor(day) + 1.0;
}

// A wildcard mask for folder names with the file-name rules: "*.*" also takes names
// without a dot; an illegal mask takes everything.
class TFolderMask {
public:
    explicit TFolderMask(const std::string& mask) : filter_(true, true) {
        filter_.SetMode(fmInclude);
        // SetFilter errors are swallowed so a bad user mask never aborts a scan.
        try {
            filter_.SetFilter(mask);
        } catch (const EFilterError&) {
        }
    }
    bool Matches(const std::string& name) const { return filter_.MatchesFilter(name); }

private:
    TTextFilter filter_;
};

// Only a key not yet listed, or a strictly newer time stamp, reaches Add; with equal times the
// file found first stays.
void KeepLatest(TFileCopyList& out, const std::string& key, TFileCopyInfo info) {
    TFileCopyInfo* existing = out.Find(key);
    if (!existing || info.FTimeStamp > existing->FTimeStamp)
        out.Add(key, std::move(info));
}

// Shared state of one schedule scan: options, hooks and the output list are borrowed from
// ScheduleScan's caller, and end is the exclusive time limit derived from RestDay.
struct TScheduleScanner {
    const TScheduleScanOptions& options;
    const TScanHooks& hooks;
    TFileCopyList& out;
    double end;

    bool Stopped() const { return hooks.Stopped && hooks.Stopped(); }

    // Adds files below dir under names relative to the run or drive folder; returns false only on
    // a stop request so every caller unwinds at once, while an unlistable folder counts as empty.
    bool ScanFolder(const std::string& dir, const std::string& relative) {
        std::vector<TFolderEntry> entries;
        if (ListFolder(dir, entries) != 0)
            return true;
        for (const TFolderEntry& e : entries) {
            if (Stopped())
                return false;
            std::string rel = AddPath(relative, e.Name);
            // Links are never followed, so a link to a folder cannot make the recursion loop.
            if (e.IsLink || IsEngineStateFile(e.Name))
                continue;
            if (e.IsDir) {
                if (!ScanFolder(AddPath(dir, e.Name), rel))
                    return false;
                continue;
            }
            double time = UnixToLocalDateTime(e.MTime);
            // The filter tests the bare name, not the relative path; files modified at or after
            // end are later than the restore day.
            if (!Passes(options.Filter, e.Name) || time >= end)
                continue;
            TFileCopyInfo info;
            info.Source = AddPath(dir, e.Name);
            info.FTimeStamp = time;
            info.FSize = e.Size;
            // Found fires only when the count grows, that is for a new relative name, not when a
            // newer copy takes an existing key.
            size_t before = out.Count();
            KeepLatest(out, rel, std::move(info));
            if (out.Count() != before && hooks.Found)
                hooks.Found(out.Count());
        }
        return true;
    }
};

} // namespace

// Keys are mapped names, so with UnpackGz "a.txt.gz" becomes "a.txt" and competes by time with a
// plain "a.txt".
size_t CollectFolderFiles(const std::string& folder, const std::vector<TFolderEntry>& entries,
                          const TDirScanOptions& options, TFileCopyList& out) {
    TBakRule bak(options.BakSuffix);
    // BakDate only matters with bmInclude, where files from after that day are dropped.
    double end = EndOfDay(options.BakDate);
    size_t before = out.Count();
    for (const TFolderEntry& e : entries) {
        if (e.IsDir || e.IsLink || IsEngineStateFile(e.Name))
            continue;
        TMappedName mapped =
            MapStoredFile(AddPath(folder, e.Name), e.Name, options.UnpackGz, options.UnpackZip);
        if (!Passes(options.Filter, mapped.Name))
            continue;
        TFileCopyInfo info{AddPath(folder, e.Name),      mapped.Compressed,
                           mapped.ZipCompressed,         mapped.Encrypted,
                           UnixToLocalDateTime(e.MTime), e.Size};
        std::string key = mapped.Name;
        // bmExclude drops security copies; bmInclude files them under the original's name, so
        // "a.txt.bak-1" competes with "a.txt" by time.
        if (options.BakMode == bmExclude && bak.IsSecurityCopy(key))
            continue;
        if (options.BakMode == bmInclude) {
            if (info.FTimeStamp >= end)
                continue;
            key = bak.Original(key);
        }
        KeepLatest(out, key, std::move(info));
    }
    // Counts only keys new to out; entries that replaced an older version are not counted.
    return out.Count() - before;
}

std::vector<std::string> RealSubFolders(const std::vector<TFolderEntry>& entries) {
    std::vector<std::string> dirs;
    for (const TFolderEntry& e : entries)
        if (e.IsDir && !e.IsLink)
            dirs.push_back(e.Name);
    return dirs;
}

bool ScheduleScan(const std::string& root, const TScheduleScanOptions& options,
                  const TScanHooks& hooks, TFileCopyList& out) {
    TScheduleScanner scanner{options, hooks, out, EndOfDay(options.RestDay)};
    // An empty mask falls back to "*.*", which also takes run folder names without a dot.
    TFolderMask runMask(options.SubDirMask.empty() ? "*.*" : options.SubDirMask);
    TFolderMask driveMask(options.DriveMask);
    std::vector<TFolderEntry> runs;
    // A root that cannot be listed yields no runs and a true result with nothing found.
    ListFolder(root, runs);
    for (const std::string& run : RealSubFolders(runs)) {
        // Pause and stop are checked once per run folder here and once per entry inside
        // ScanFolder.
        if (hooks.WaitWhilePaused)
            hooks.WaitWhilePaused();
        if (scanner.Stopped())
            return false;
        if (!runMask.Matches(run))
            continue;
        std::string runDir = AddPath(root, run);
        // Without a drive mask the run folder is the root of the relative names; with one, each
        // matching drive folder is, so drive names never enter the keys.
        if (options.DriveMask.empty()) {
            if (!scanner.ScanFolder(runDir, ""))
                return false;
            continue;
        }
        std::vector<TFolderEntry> drives;
        ListFolder(runDir, drives);
        for (const std::string& drive : RealSubFolders(drives))
            if (driveMask.Matches(drive) && !scanner.ScanFolder(AddPath(runDir, drive), ""))
                return false;
    }
    // Checked again so that a stop arriving after the last folder still reports false.
    return !scanner.Stopped();
}

} // namespace tx
