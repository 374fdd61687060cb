#pragma once
// Putting a finished copy in place while keeping up to three earlier versions. Version i
// of "report.txt" stored as a gzip copy is "report.bak-i.txt.gz"; a name without an
// extension (or one whose only dot leads it, ".profile") gets ".bak-i" appended.

#include <string>

namespace tx {

// The file operations the rotation uses; tests put a layer in that fails where they say.
class TFileLayer {
public:
    virtual ~TFileLayer() = default;
    virtual bool Exists(const std::string& path) const;
    // 0 or errno.
    virtual int Remove(const std::string& path);
    // 0 or errno; replaces an existing 'to' in one step.
    virtual int Rename(const std::string& from, const std::string& to);

    static TFileLayer& System();
};

// Version i of a stored file: 'plain' is the stored path without the compression suffix.
std::string VersionName(const std::string& plain, int i, const std::string& suffix);

struct TReplaceResult {
    int Renamed = 0; // versions renamed (shown as "(+n)")
    int Error = 0;   // errno of putting the copy in place; the temporary file is then kept
};

// Moves the finished temporary file to plain + suffix. When that name exists and 'retain'
// is above 0, the older versions move up one (the oldest beyond 'retain' goes) and the
// present copy becomes version 1; a version that cannot be moved out of the way leaves
// the present copy to be replaced. The present copy is replaced in one step, so a
// complete copy exists at every moment.
TReplaceResult ReplaceWithVersions(const std::string& plain, const std::string& suffix,
                                   const std::string& temp, int retain,
                                   TFileLayer& files = TFileLayer::System());

} // namespace tx
