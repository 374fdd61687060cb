/*
 * Decides for each changed file whether a task's filters let it through, and reports a task's run
 * state from its watcher and backup thread.
 */
#include "watchdog/MonTask.h"

#include "formats/PathUtils.h"
#include "watchdog/BackupThread.h"

namespace tx {

namespace {

std::string FolderPart(const std::string& name) {
    const size_t slash = name.rfind('/');
    // "a/b/c.txt" gives "a/b/", and a name without a slash gives "".
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string ExtensionOf(const std::string& name) {
    const std::string ext = ExtractFileExt(ExtractFileName(name));
    return ext.empty() ? ext : ext.substr(1);
}

bool SomeComponentMatches(const TTextFilter& filter, const std::string& folder) {
    size_t start = 0;
    while (start < folder.size()) {
        const size_t end = folder.find('/', start);
        // Tests each '/'-separated part on its own: "a/b/" tries "a" and "b", then skips the empty
        // part after the last slash.
        const std::string part = folder.substr(start, end - start);
        if (!part.empty() && filter.MatchesFilter(part))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool FolderListMatches(const TMatchList& list, const std::string& folder) {
    for (const std::string& entry : list.Items())
        if (MatchesMask(folder, entry + "*"))
            return true;
    return false;
}

} // namespace

bool TMonFilter::Passes(const std::string& name) const {
    // In include mode the extension must be listed, and in exclude mode it must not be; the folder
    // list and the folder filter likewise must match exactly when IncludeSubDirs is set.
    if (ExtList.Contains(ExtensionOf(name)) != IncludeExts)
        return false;
    if (!FileFilter.MatchesFilter(ExtractFileName(name)))
        return false;
    const std::string folder = FolderPart(name);
    if (!SubDirList.Empty() && FolderListMatches(SubDirList, folder) != IncludeSubDirs)
        return false;
    if (SubDirFilter.Mode() != fmOff &&
        SomeComponentMatches(SubDirFilter, folder) != IncludeSubDirs)
        return false;
    return true;
}

TMonTask::TMonTask(std::string ATask, std::string ADir)
    : BuTask(std::move(ATask)), Dir(std::move(ADir)) {}

TMonTask::~TMonTask() = default;

TRunStatus TMonTask::RunStatus() const {
    if (!DirWatch)
        return rsOff;
    return BuThread ? rsBackup : rsWatch;
}

} // namespace tx
