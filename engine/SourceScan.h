#pragma once
// Walks one source folder of a backup job and lists the files that its filters pass:
// the file-name filter, the file types, the sub-folder list and the folder filters
// (the job's own and the masks excluded from every source).

#include "engine/JobSpec.h"
#include "formats/TextFilter.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tx {

struct TSourceFile {
    std::string RelPath; // below the source folder, "/"-separated
    int64_t Size = 0;
    struct timespec MTime {};
    struct timespec CTime {};
    unsigned Mode = 0;
};

struct TSourceListing {
    std::vector<TSourceFile> Files;
    std::vector<std::string> Dirs;    // every folder taken, relative ("" is the source itself)
    std::vector<std::string> Errors;  // one message per folder or file that could not be read
    std::vector<std::string> Skipped; // one message per folder left out on purpose
};

class TSourceSelector {
public:
    TSourceSelector(const TSourceSpec& source, const std::vector<std::string>& globalMasks);
    ~TSourceSelector();

    // relDir: the folder part below the source with trailing "/" ("" for the source).
    bool PassesFile(const std::string& relDir, const std::string& name) const;
    // Whether the walk enters a folder at all (folders excluded by a mask are skipped).
    bool EntersDir(const std::string& name) const;

private:
    bool PassesType(const std::string& name) const;
    bool PassesSubDirs(const std::string& relDir) const;
    bool PassesDirFilter(const std::string& relDir) const;

    const TSourceSpec& FSpec;
    std::vector<std::string> FGlobalMasks;
    TTextFilter FFileFilter;
    std::unique_ptr<TTextFilter> FDirFilter;
};

// Lists the source. The folders in 'excluded' (the backup's own destination) are left
// out wherever they lie, and so are file systems of the kernel and of memory met below
// the source (proc, sysfs, tmpfs, ...). 'stop' is asked between entries; true ends the
// walk early.
TSourceListing ScanSource(const TSourceSpec& source, const std::vector<std::string>& globalMasks,
                          const std::vector<std::string>& excluded,
                          const std::function<bool()>& stop);

} // namespace tx
