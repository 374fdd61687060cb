#include "engine/SourceScan.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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
        std::string type = !t.empty() && t[0] == '.' ? t.substr(1) : t;
        if (SameText(type, ext))
            return true;
    }
    return false;
}

// The components of a "a/b/" folder part.
std::vector<std::string> Components(const std::string& relDir) {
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

class Walker {
public:
    Walker(const std::string& root, const TSourceSelector& selector,
           const std::function<bool()>& stop, TSourceListing& out)
        : FRoot(root), FSelector(selector), FStop(stop), FOut(out) {}

    void Walk(const std::string& relDir) {
        FOut.Dirs.push_back(relDir);
        std::string dirPath = relDir.empty() ? FRoot : FRoot + "/" + relDir;
        DIR* dir = opendir(dirPath.c_str());
        if (!dir) {
            Error(dirPath, errno);
            return;
        }
        std::vector<std::string> subDirs;
        while (dirent* entry = readdir(dir)) {
            if (FStop && FStop())
                break;
            std::string name = entry->d_name;
            if (IsRealEntry(name))
                Visit(relDir, dirPath, name, subDirs);
        }
        closedir(dir);
        for (const auto& sub : subDirs)
            Walk(relDir + sub + "/");
    }

private:
    void Visit(const std::string& relDir, const std::string& dirPath, const std::string& name,
               std::vector<std::string>& subDirs) {
        std::string path = dirPath + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            Error(path, errno);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            if (FSelector.EntersDir(name))
                subDirs.push_back(name);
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
        file.Mode = st.st_mode & 07777;
        FOut.Files.push_back(std::move(file));
    }

    void Error(const std::string& path, int code) {
        FOut.Errors.push_back(SafeFormat(_("Could not read \"%s\": %s"), {path,
                                                                         SystemErrorText(code)}));
    }

    const std::string& FRoot;
    const TSourceSelector& FSelector;
    const std::function<bool()>& FStop;
    TSourceListing& FOut;
};

} // namespace

TSourceSelector::TSourceSelector(const TSourceSpec& source,
                                 const std::vector<std::string>& globalMasks)
    : FSpec(source), FGlobalMasks(globalMasks), FFileFilter(true, true) {
    FFileFilter.SetRegular(source.Regular);
    FFileFilter.SetMode(static_cast<TFilterMode>(source.FilterMode));
    try {
        FFileFilter.SetFilter(source.Filter);
    } catch (const EFilterError&) {
        FFileFilter.SetMode(fmOff);
    }
    if (!source.DirFilter.empty()) {
        FDirFilter = std::make_unique<TTextFilter>(false, true);
        FDirFilter->SetRegular(source.DirRegular);
        FDirFilter->SetMode(fmInclude);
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
    if (FDirFilter && !FSpec.IncludeDirs && FDirFilter->MatchesFilter(name))
        return false;
    return true;
}

TSourceListing ScanSource(const TSourceSpec& source, const std::vector<std::string>& globalMasks,
                          const std::function<bool()>& stop) {
    TSourceListing listing;
    TSourceSelector selector(source, globalMasks);
    Walker walker(source.Source, selector, stop, listing);
    walker.Walk("");
    return listing;
}

} // namespace tx
