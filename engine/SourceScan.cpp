/*
 * Walks one source folder of a backup job and collects the files that TSourceSelector passes into
 * a TSourceListing. ScanSource builds the selector and a Walker for one call; the walker reads
 * each folder completely, closes it and only then descends into the subfolders it collected, so
 * one directory stream is open at a time and a folder's files come before those of its subfolders.
 * Folders are recognised by device and inode, so an excluded folder is found under any path that
 * reaches it. Unreadable entries and left-out folders become messages in the listing; they do not
 * end the walk.
 */
#include "engine/SourceScan.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace tx {

namespace {

bool MatchesAnyMask(const std::string& text, const std::vector<std::string>& masks) {
    for (const auto& mask : masks)
        if (MatchesMask(text, mask))
            return true;
    return false;
}

bool ContainsType(const std::vector<std::string>& types, const std::string& ext) {
    for (const auto& t : types) {
        // A type may be written with or without a leading dot: ".txt" and "txt" both match the
        // extension "txt", compared by SameText.
        std::string type = !t.empty() && t[0] == '.' ? t.substr(1) : t;
        if (SameText(type, ext))
            return true;
    }
    return false;
}

// The components of a "a/b/" folder part.
std::vector<std::string> Components(const std::string& relDir) {
    // Empty parts are skipped: "a//b/" gives {"a", "b"}, and "" gives no parts at all.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < relDir.size()) {
        size_t end = relDir.find('/', start);
        if (end == std::string::npos)
            end = relDir.size();
        if (end > start)
            parts.push_back(relDir.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// File systems the kernel makes up (processes, devices, control groups) and memory file
// systems that vanish at shutdown (such as /run): a walk does not cross into them.
bool IsSystemFileSystem(const std::string& path) {
    static constexpr unsigned long kTypes[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x01021994, // tmpfs, devtmpfs
        0x858458f6, // ramfs
        0x1cd1,     // devpts
        0x0027e0eb, // cgroup
        0x63677270, // cgroup2
        0x73636673, // securityfs
        0x64626720, // debugfs
        0x74726163, // tracefs
        0xcafe4a11, // bpf
        0x6165676c, // pstore
        0x62656570, // configfs
        0x65735543, // fusectl
        0x42494e4d, // binfmt_misc
        0x19800202, // mqueue
        0x958458f6, // hugetlbfs
        0xde5e81e4, // efivarfs
        0x6e736673, // nsfs
        0xf97cff8c, // selinuxfs
        0x0187,     // autofs
    };
    struct statfs fs {};
    // When statfs fails, the folder counts as an ordinary one and is walked.
    if (statfs(path.c_str(), &fs) != 0)
        return false;
    auto type = static_cast<unsigned long>(fs.f_type);
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

class Walker {
public:
    Walker(const std::string& root, const TSourceSelector& selector,
           const std::vector<std::string>& excluded, const std::function<bool()>& stop,
           TSourceListing& out)
        : FRoot(root), FSelector(selector), FStop(stop), FOut(out) {
        // Folders that are empty strings or cannot be stat'ed are dropped here without a message.
        for (const auto& dir : excluded) {
            struct stat st {};
            if (!dir.empty() && stat(dir.c_str(), &st) == 0)
                FExcluded.push_back({st.st_dev, st.st_ino});
        }
    }

    void WalkRoot() {
        struct stat st {};
        // An excluded root gives one skip message and an empty listing, not even "" in Dirs. When
        // stat fails, st stays zeroed and Walk goes on with device 0, recording any error from
        // opening the folder.
        if (stat(FRoot.c_str(), &st) == 0 && IsExcluded(st)) {
            LeaveOut(FRoot);
            return;
        }
        Walk("", st.st_dev);
    }

private:
    struct TFolderId {
        dev_t Dev;
        ino_t Ino;
    };

    void Walk(const std::string& relDir, dev_t device) {
        // Recorded before opening, so a folder that cannot be read still appears in Dirs next to
        // its message in Errors.
        FOut.Dirs.push_back(relDir);
        std::string dirPath = relDir.empty() ? FRoot : AddPath(FRoot, relDir);
        DIR* dir = opendir(dirPath.c_str());
        if (!dir) {
            Error(dirPath, errno);
            return;
        }
        std::vector<std::pair<std::string, dev_t>> subDirs;
        while (dirent* entry = readdir(dir)) {
            // After a stop, the subfolders already collected are still entered: each is added to
            // Dirs and left at its first entry.
            if (FStop && FStop())
                break;
            std::string name = entry->d_name;
            if (IsRealEntry(name))
                Visit(relDir, dirPath, name, device, subDirs);
        }
        closedir(dir);
        for (const auto& [sub, subDevice] : subDirs)
            Walk(relDir + sub + "/", subDevice);
    }

    void Visit(const std::string& relDir, const std::string& dirPath, const std::string& name,
               dev_t device, std::vector<std::pair<std::string, dev_t>>& subDirs) {
        std::string path = AddPath(dirPath, name);
        struct stat st {};
        // lstat, so a link is seen as a link and is never followed into a folder.
        if (lstat(path.c_str(), &st) != 0) {
            Error(path, errno);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            // Order matters: the backup's destination is left out first, the kernel and memory
            // file system check runs only where the device differs from the parent folder's (a
            // mount point), and only then do the selector's masks decide.
            if (IsExcluded(st))
                LeaveOut(path);
            else if (st.st_dev != device && IsSystemFileSystem(path))
                FOut.Skipped.push_back(
                    SafeFormat(_("Left out \"%s\": a system file system"), {path}));
            else if (FSelector.EntersDir(name))
                subDirs.emplace_back(name, st.st_dev);
            return;
        }
        // Links to files are backed up as the files they name; links to folders and
        // dangling links (such as a profile's "lock") are left alone.
        if (S_ISLNK(st.st_mode) && (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
            return;
        if (!S_ISREG(st.st_mode) || !FSelector.PassesFile(relDir, name))
            return;
        TSourceFile file;
        file.RelPath = relDir + name;
        file.Size = st.st_size;
        file.MTime = st.st_mtim;
        file.CTime = st.st_ctim;
        // Keeps the permission bits with setuid, setgid and sticky, dropping the file type bits.
        file.Mode = st.st_mode & 07777;
        FOut.Files.push_back(std::move(file));
    }

    bool IsExcluded(const struct stat& st) const {
        return std::any_of(FExcluded.begin(), FExcluded.end(), [&](const TFolderId& id) {
            return id.Dev == st.st_dev && id.Ino == st.st_ino;
        });
    }

    void LeaveOut(const std::string& path) {
        FOut.Skipped.push_back(SafeFormat(_("Left out \"%s\": the backup's destination"), {path}));
    }

    void Error(const std::string& path, int code) {
        FOut.Errors.push_back(
            SafeFormat(_("Could not read \"%s\": %s"), {path, SystemErrorText(code)}));
    }

    const std::string& FRoot;
    const TSourceSelector& FSelector;
    const std::function<bool()>& FStop;
    TSourceListing& FOut;
    std::vector<TFolderId> FExcluded;
};

} // namespace

TSourceSelector::TSourceSelector(const TSourceSpec& source,
                                 const std::vector<std::string>& globalMasks)
    : FSpec(source), FGlobalMasks(globalMasks), FFileFilter(true, true) {
    FFileFilter.SetRegular(source.Regular);
    FFileFilter.SetMode(static_cast<TFilterMode>(source.FilterMode));
    // A file filter that cannot be parsed switches filtering off instead of failing the scan.
    try {
        FFileFilter.SetFilter(source.Filter);
    } catch (const EFilterError&) {
        FFileFilter.SetMode(fmOff);
    }
    if (!source.DirFilter.empty()) {
        FDirFilter = std::make_unique<TTextFilter>(false, true);
        FDirFilter->SetRegular(source.DirRegular);
        FDirFilter->SetMode(fmInclude);
        // A folder filter that cannot be parsed is dropped: PassesDirFilter then passes every
        // folder and EntersDir goes by the global masks alone.
        try {
            FDirFilter->SetFilter(source.DirFilter);
        } catch (const EFilterError&) {
            FDirFilter.reset();
        }
    }
}

TSourceSelector::~TSourceSelector() = default;

bool TSourceSelector::PassesType(const std::string& name) const {
    std::string ext = ExtractFileExt(name);
    if (!ext.empty())
        ext.erase(0, 1);
    // BackupMode 0 takes only the listed types, any other mode takes all but the excluded ones; a
    // name without extension is compared as "".
    if (FSpec.BackupMode == 0)
        return ContainsType(FSpec.IncludeTypes, ext);
    return !ContainsType(FSpec.ExcludeTypes, ext);
}

bool TSourceSelector::PassesSubDirs(const std::string& relDir) const {
    if (FSpec.SubDirs.empty())
        return true;
    bool listed = false;
    for (const auto& sub : FSpec.SubDirs)
        listed = listed || MatchesMask(relDir, sub + "/*");
    return listed == FSpec.IncludeDirs;
}

bool TSourceSelector::PassesDirFilter(const std::string& relDir) const {
    if (!FDirFilter)
        return true;
    bool matched = false;
    // Every folder on the path counts: for "a/b/" both "a" and "b" are tried. Files directly in
    // the source have no parts, so they pass only when IncludeDirs is clear.
    for (const auto& part : Components(relDir))
        matched = matched || FDirFilter->MatchesFilter(part);
    return matched == FSpec.IncludeDirs;
}

bool TSourceSelector::PassesFile(const std::string& relDir, const std::string& name) const {
    return PassesType(name) && FFileFilter.MatchesFilter(name) && PassesSubDirs(relDir) &&
           PassesDirFilter(relDir);
}

bool TSourceSelector::EntersDir(const std::string& name) const {
    if (MatchesAnyMask(name, FGlobalMasks))
        return false;
    // Only an excluding folder filter prunes the walk; with an including one every folder is
    // entered, since a matching folder may lie deeper, and PassesDirFilter sorts the files
    // instead.
    if (FDirFilter && !FSpec.IncludeDirs && FDirFilter->MatchesFilter(name))
        return false;
    return true;
}

TSourceListing ScanSource(const TSourceSpec& source, const std::vector<std::string>& globalMasks,
                          const std::vector<std::string>& excluded,
                          const std::function<bool()>& stop) {
    TSourceListing listing;
    TSourceSelector selector(source, globalMasks);
    // The walker holds references to the root, selector, stop function and listing, which all
    // outlive it only within this call.
    Walker walker(source.Source, selector, excluded, stop, listing);
    walker.WalkRoot();
    return listing;
}

} // namespace tx
