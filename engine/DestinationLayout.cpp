/*
 * Maps source folders and file names to their destination folders and stored names, and back
 * again. DestinationFolder and SourceFolderOf are inverses for folders below the mirror root.
 * StoredSuffix picks a suffix from the storage form, encryption and NoCompTypes. StoredSuffixAmong
 * moves a plain "X.gz" aside when the gzip copy of "X" would take that name. SourceNamesOfStored
 * lists the source names that a stored name may come from.
 */
#include "engine/DestinationLayout.h"

#include "formats/PathUtils.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <string_view>

namespace tx {

namespace {
constexpr std::string_view kGzipSuffix = ".gz";
}

std::string DriveFolder(const std::string& driveId) {
    std::string folder = driveId;
    folder.erase(std::remove(folder.begin(), folder.end(), '?'), folder.end());
    return folder;
}

std::string DestinationFolder(const std::string& destRoot, const TBackupJobSpec& job,
                              const std::string& sourceFolder) {
    std::string below = PathWithoutDrive(sourceFolder);
    // Layout 0 puts a drive folder between the root and the source path; any other value omits it.
    if (job.DestMode == 0)
        return AddPath(AddPath(destRoot, DriveFolder(job.DriveId)), below);
    return AddPath(destRoot, below);
}

bool CompressesType(const TBackupJobSpec& job, const std::string& fileName) {
    std::string ext = ExtractFileExt(fileName);
    // The extension is compared without its dot and without regard to case.
    if (!ext.empty())
        ext.erase(0, 1);
    return std::none_of(job.NoCompTypes.begin(), job.NoCompTypes.end(),
                        [&](const std::string& t) { return SameText(t, ext); });
}

std::string StoredSuffix(const TBackupJobSpec& job, const std::string& fileName) {
    bool encrypted = job.Encrypt > 0;
    switch (job.Storage()) {
    case TStorage::ZipCopy:
        return ".zip";
    case TStorage::Gzip:
        if (CompressesType(job, fileName))
            return encrypted ? ".gze" : ".gz";
        // In the gzip form, a type listed in NoCompTypes is stored as it is, or with ".enc" when
        // encrypted.
        return encrypted ? ".enc" : "";
    case TStorage::Plain:
        return encrypted ? ".enc" : "";
    default:
        return "";
    }
}

std::string StoredSuffixAmong(const TBackupJobSpec& job, const std::string& fileName,
                              const std::function<bool(const std::string&)>& hasFile) {
    std::string suffix = StoredSuffix(job, fileName);
    // Only a name that would get no suffix and ends in ".gz" can clash with another file's gzip
    // copy.
    if (!suffix.empty() || !fileName.ends_with(kGzipSuffix))
        return suffix;
    std::string other = fileName.substr(0, fileName.size() - kGzipSuffix.size());
    if (ExtractFileName(other).empty() || !hasFile(other))
        return suffix;
    // Example: "a.gz" beside source "a". Since "a" + ".gz" equals "a.gz", "a.gz" gets ".gz" and is
    // stored as "a.gz.gz". The recursion settles "a.gz.gz" first when it sits beside both of them.
    return other + StoredSuffixAmong(job, other, hasFile) == fileName ? std::string(kGzipSuffix)
                                                                      : suffix;
}

std::string SourceFolderOf(const std::string& destRoot, const TBackupJobSpec& job,
                           const std::string& destFolder) {
    std::string mirrorRoot = ExcludeTrailingPathDelimiter(DestinationFolder(destRoot, job, "/"));
    std::string folder = ExcludeTrailingPathDelimiter(destFolder);
    if (folder == mirrorRoot)
        return "/";
    // The '/' check keeps "/dst/Drv2" from counting as below "/dst/Drv". The result keeps its
    // leading '/'.
    if (folder.size() <= mirrorRoot.size() ||
        folder.compare(0, mirrorRoot.size(), mirrorRoot) != 0 || folder[mirrorRoot.size()] != '/')
        return {};
    return folder.substr(mirrorRoot.size());
}

std::vector<std::string> SourceNamesOfStored(const TBackupJobSpec& job,
                                             const std::string& storedName) {
    std::vector<std::string> names;
    if (StoredSuffix(job, storedName).empty())
        names.push_back(storedName);
    std::string ext = ExtractFileExt(storedName);
    std::string name = RemoveExtension(storedName);
    // Example with a gzip job: for "a.txt.gz", StoredSuffix("a.txt") is ".gz", so "a.txt" is a
    // candidate.
    if (!ext.empty() && !name.empty() && StoredSuffix(job, name) == ext)
        names.push_back(name);
    // This is the moved-aside case: "a.tar.gz.gz" yields "a.tar.gz", whose own suffix is empty.
    if (ext == kGzipSuffix && !name.empty() && StoredSuffix(job, name).empty() &&
        job.Storage() == TStorage::Gzip)
        names.push_back(name);
    return names;
}

} // namespace tx
