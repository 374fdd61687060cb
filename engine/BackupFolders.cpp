/*
 * Creates the folders of a backup below the run root, parents first through recursion. Each
 * folder's result is remembered under a mutex and reused for the rest of the run. MakeOne replaces
 * a non-folder found at the name, creates the folder owner-only and then applies the mirrored
 * source permissions.
 */
#include "engine/BackupFolders.h"

#include "engine/DestinationLayout.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

// The source folder's permissions with full access for the owner; 0700 when there is
// none to mirror.
mode_t ModeOfSource(const std::string& sourceFolder) {
    struct stat st {};
    if (sourceFolder.empty() || ::stat(sourceFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return S_IRWXU;
    // For a source at 0550 this gives 0750; owner access is always full.
    return (st.st_mode & 07777) | S_IRWXU;
}

} // namespace

TBackupFolders::TBackupFolders(const std::string& runRoot, const TBackupJobSpec& job)
    : FRunRoot(ExcludeTrailingPathDelimiter(runRoot)), FJob(job) {}

int TBackupFolders::Make(const std::string& folder) {
    std::string dir = ExcludeTrailingPathDelimiter(folder);
    // The root itself and paths outside it are made by ForceDirectories, without caching or
    // mirroring.
    if (dir.size() <= FRunRoot.size() || dir.compare(0, FRunRoot.size(), FRunRoot) != 0)
        return ForceDirectories(dir);
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // An earlier result is reused, errors included, so a failing folder is tried once per run.
        if (auto it = FDone.find(dir); it != FDone.end())
            return it->second;
    }
    // The lock is not held here, so two threads may make the same folder; emplace keeps the first
    // result.
    int rc = Make(ParentDirectory(dir));
    if (rc == 0)
        rc = MakeOne(dir);
    std::lock_guard<std::mutex> lock(FMutex);
    FDone.emplace(dir, rc);
    return rc;
}

int TBackupFolders::MakeOne(const std::string& folder) {
    mode_t mode = ModeOfSource(SourceFolderOf(FRunRoot, FJob, folder));
    struct stat st {};
    // lstat does not follow links, so a link or file at the name is itself unlinked.
    if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(folder.c_str()) != 0)
        return errno;
    // Created 0700 first so it is never more open than intended. EEXIST covers a folder that
    // already exists, including one made by another thread.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return errno;
    // Checked again because the name may have changed since the first lstat.
    if (::lstat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // A file system without permissions (FAT) refuses them: the folder is usable anyway.
    if ((st.st_mode & 07777) != mode)
        ::chmod(folder.c_str(), mode);
    return 0;
}

} // namespace tx
