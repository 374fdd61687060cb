#pragma once
// What the folder dialog shows of a folder: its entries read from the file system, or the
// entries of a folder inside a zip archive, which the dialog can browse like a folder.
// Reading never throws: a folder or archive that cannot be read gives its reason.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tx {

struct TDirItem {
    std::string Name;
    bool IsDir = false;
    bool IsZip = false; // a zip archive (by its extension), which may be shown as a folder
    int64_t Size = 0;   // bytes of a file; 0 for a folder
    int64_t MTime = 0;  // Unix time of the last change
};

struct TDirListing {
    std::string Error; // empty on success, else why the folder could not be read
    std::vector<TDirItem> Items;
};

// A hidden item: its name begins with a dot.
inline bool IsHiddenName(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

// The entries of a folder, without "." and ".."; hidden ones only when 'hidden'. With
// 'details' sizes and times are read (one stat per entry); without, only what the folder
// itself tells and a stat for entries of unknown type and for links.
TDirListing ListFolder(const std::string& path, bool hidden, bool details);

// The folders and files of one zip archive, read once.
class TZipTree {
public:
    // Reads the archive's central directory; Error() tells why it could not be read.
    explicit TZipTree(const std::string& archive);

    const std::string& Error() const { return FError; }
    // The entries of the folder 'inner' ("" for the top, else "a/b" without delimiters at
    // either end); hidden ones only when 'hidden'. A folder the archive does not hold
    // gives an error.
    TDirListing List(const std::string& inner, bool hidden) const;
    bool HasFolder(const std::string& inner) const { return FFolders.contains(inner); }

private:
    void AddEntry(const std::string& name, int64_t size, int64_t mtime);

    std::string FError;
    std::map<std::string, std::map<std::string, TDirItem>> FFolders;
};

// The zip trees of the archives the dialog opened, each read again when its file changed.
class TZipTreeCache {
public:
    std::shared_ptr<const TZipTree> Get(const std::string& archive);
    void Clear() { FTrees.clear(); }

private:
    struct TCached {
        int64_t Size = -1;
        int64_t MTime = 0;
        std::shared_ptr<const TZipTree> Tree;
    };
    std::map<std::string, TCached> FTrees;
};

} // namespace tx
