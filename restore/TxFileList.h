#pragma once
// The restore file list: one entry per line of the zip-mode list (archives, folders and
// files of a scanned backup), and the per-scan lists of files chosen from backup folders.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tx {

enum TFileType {
    ftRoot,
    ftZipName,
    ftDir,
    ftFile,
    ftZipFile,
    ftDirUp,
    ftEmpty,
    ftTarget,
    ftLink,
    ftSubRoot,
    ftError,
    ftNone
};

bool IsFileType(TFileType t);
bool IsDirType(TFileType t, bool emptyDirsCount);

struct TFileTransferInfo {
    TFileType FType = ftNone;
    bool IsSelected = false;
    bool Compressed = false;
    bool ZipCompressed = false;
    bool Encrypted = false;
    bool FromZip = false;
    std::string FName;   // file name part of FDest
    std::string FSource; // where the data is read
    std::string FDest;   // where it goes, relative to the destination
    double FTimeStamp = 0;
    uint32_t DirIndex = 0; // for archive entries: the entry's index
    uint32_t FAttr = 0;
    int64_t USize = 0;
    int64_t FSize = 0;

    TFileTransferInfo() = default;
    // An entry of kind ftZipFile is stored as ftFile with FromZip set.
    TFileTransferInfo(TFileType kind, std::string source, std::string dest, double time,
                      uint32_t attr, uint32_t index, int64_t usize, int64_t fsize, bool compressed,
                      bool zipCompressed, bool encrypted, bool selected);
    TFileTransferInfo(TFileType kind, std::string source, std::string dest, double time,
                      int64_t fsize, uint32_t attr);
};

class TFileTransferList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const;

    int AddItem(std::string name, TFileTransferInfo info);
    int AddItem(const std::string& name, TFileType kind, const std::string& source,
                const std::string& dest, double time, int64_t fsize, uint32_t attr);
    int AddAndSelectItem(std::string name, TFileTransferInfo info);
    int AddAndSelectItem(const std::string& name, TFileType kind, const std::string& source,
                         const std::string& dest, double time, int64_t fsize, uint32_t attr);
    int AddError(const std::string& msg);

    // Takes the new data only when its time stamp is later than the entry's.
    void UpdateItem(int index, const TFileTransferInfo& info);
    void SetError(int index, const std::string& msg);
    void UpdateIndex(int index, uint32_t dirIndex);
    // Without regard to case; -1 when none; maxCount < 0 searches the whole list.
    int IndexOfDestFile(const std::string& fileName, int maxCount = -1) const;
    int IndexOfSourceFile(const std::string& fileName, int maxCount = -1) const;
    void SortByDate(); // newest first
    void SortBySize(); // smallest first
    void RemoveEntry(int index);

    // NoItem (an ftNone entry) for an invalid index.
    const TFileTransferInfo& GetFileTransferInfo(int index) const;
    TFileTransferInfo* Item(int index);
    TFileType GetFileType(int index) const;
    void SetFileType(int index, TFileType kind);
    bool GetSelected(int index) const;
    void SetSelected(int index, bool selected);
    void Clear() { items_.clear(); }

private:
    bool Valid(int index) const { return index >= 0 && index < Count(); }

    std::vector<std::pair<std::string, std::unique_ptr<TFileTransferInfo>>> items_;
    TFileTransferInfo noItem_;
};

// One stored file chosen by a directory scan.
struct TFileCopyInfo {
    std::string Source;
    bool Compressed = false;
    bool ZipCompressed = false;
    bool Encrypted = false;
    double FTimeStamp = 0;
    int64_t FSize = 0;
};

// Files chosen by a scan, keyed by the name to restore (relative to the scanned folder),
// each key once, in the order they were first found.
class TFileCopyList {
public:
    size_t Count() const { return keys_.size(); }
    const std::string& Key(size_t i) const { return keys_[i]; }
    const TFileCopyInfo& Info(size_t i) const { return infos_[i]; }
    // The entry of a key, or nullptr.
    TFileCopyInfo* Find(const std::string& key);
    void Add(const std::string& key, TFileCopyInfo info);
    void Clear();

private:
    std::vector<std::string> keys_;
    std::vector<TFileCopyInfo> infos_;
    std::unordered_map<std::string, size_t> index_;
};

} // namespace tx
