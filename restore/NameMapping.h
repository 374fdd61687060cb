#pragma once
// How a stored file of a backup folder maps back to the name it is restored under, the
// security-copy suffix rules, and the test that keeps restored names inside the
// destination.

#include <string>

namespace tx {

struct TMappedName {
    std::string Name;           // the name to restore
    bool Compressed = false;    // gzip copy (".gz", ".gze")
    bool ZipCompressed = false; // ".zip" that may be a single-file zip copy
    bool Encrypted = false;     // ".gze" or ".enc"
};

// Maps the stored file name (without folder) with the two unpack switches. A name that
// would become empty (".gz" alone) stays as it is.
TMappedName MapStoredName(const std::string& stored, bool unpackGz, bool unpackZip);

// The engine's own files in a backup folder, never restored: its record
// ("$TimeStamp.txu") and the temporary copies a killed run left (the final name,
// "~txtmp." and 12 letters or digits).
bool IsEngineStateFile(const std::string& name);

// Security copies: the suffix pattern (default "bak-#") holds a fixed text before its
// first "#" or "%"; a copy of a.txt is a.txt.bak-1 or a.bak-1.txt.
class TBakRule {
public:
    explicit TBakRule(const std::string& suffixPattern = "bak-#");
    const std::string& Mask() const { return mask_; }
    // The name matches the security-copy mask (without regard to case).
    bool IsSecurityCopy(const std::string& name) const;
    // The name of the file a security copy preserves: "." + fixed text and everything up
    // to the next "." (or the end) removed; other names unchanged.
    std::string Original(const std::string& name) const;

private:
    std::string fixed_;
    std::string mask_;
};

// True when a relative name taken from a stored file (an archive entry, a gzip header)
// names a place inside the destination: not empty, not absolute, no ".." component.
bool StaysInside(const std::string& relative);

// True when path is folder or lies below it, after links and ".." are resolved (parts
// that do not exist yet are taken as written): a restore into it would read its own
// output.
bool FolderLiesInside(const std::string& path, const std::string& folder);

} // namespace tx
