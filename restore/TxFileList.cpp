/*
 * Holds two lists. TFileTransferList keeps name and info pairs in insertion order, each info owned
 * through a unique_ptr, so sorting or erasing moves pointers rather than infos. Its index
 * accessors check Valid and fall back to a neutral value such as an empty string, noItem_, ftNone,
 * false or nullptr. TFileCopyList keeps keys and infos in two vectors of the same order, plus a
 * map from key to position, so adding a key that is already there replaces its info in place.
 */
#include "restore/TxFileList.h"

#include <algorithm>
#include <strings.h>

namespace tx {
namespace {

std::string FileNamePart(const std::string& path) {
    // Only '/' separates, and a path without one is returned whole.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    // Equal length first, then strcasecmp, which ignores case.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

bool IsFileType(TFileType t) {
    // Links count as files.
    return t == ftFile || t == ftLink;
}

bool IsDirType(TFileType t, bool emptyDirsCount) {
    // An empty folder counts only when emptyDirsCount is set.
    return t == ftDir || (emptyDirsCount && t == ftEmpty);
}

TFileTransferInfo::TFileTransferInfo(TFileType kind, std::string source, std::string dest,
                                     double time, uint32_t attr, uint32_t index, int64_t usize,
                                     int64_t fsize, bool compressed, bool zipCompressed,
                                     bool encrypted, bool selected)
    : FType(kind == ftZipFile ? ftFile : kind), IsSelected(selected), Compressed(compressed),
      ZipCompressed(zipCompressed), Encrypted(encrypted), FromZip(kind == ftZipFile),
      FName(FileNamePart(dest)), FSource(std::move(source)), FDest(std::move(dest)),
      FTimeStamp(time), DirIndex(index), FAttr(attr), USize(usize), FSize(fsize) {}

TFileTransferInfo::TFileTransferInfo(TFileType kind, std::string source, std::string dest,
                                     double time, int64_t fsize, uint32_t attr)
    : TFileTransferInfo(kind, std::move(source), std::move(dest), time, attr, 0, fsize, fsize,
                        false, false, false, false) {}

const std::string& TFileTransferList::Strings(int index) const {
    // A static empty string, so that an out-of-range index can still return a reference.
    static const std::string empty;
    return Valid(index) ? items_[index].first : empty;
}

int TFileTransferList::AddItem(std::string name, TFileTransferInfo info) {
    items_.emplace_back(std::move(name), std::make_unique<TFileTransferInfo>(std::move(info)));
    // The new entry is always last, so its index is Count() - 1.
    return Count() - 1;
}

int TFileTransferList::AddItem(const std::string& name, TFileType kind, const std::string& source,
                               const std::string& dest, double time, int64_t fsize, uint32_t attr) {
    return AddItem(name, TFileTransferInfo(kind, source, dest, time, fsize, attr));
}

int TFileTransferList::AddAndSelectItem(std::string name, TFileTransferInfo info) {
    info.IsSelected = true;
    return AddItem(std::move(name), std::move(info));
}

int TFileTransferList::AddAndSelectItem(const std::string& name, TFileType kind,
                                        const std::string& source, const std::string& dest,
                                        double time, int64_t fsize, uint32_t attr) {
    return AddAndSelectItem(name, TFileTransferInfo(kind, source, dest, time, fsize, attr));
}

int TFileTransferList::AddError(const std::string& msg) {
    TFileTransferInfo info;
    // An error entry carries its message as the name and default info with FType ftError.
    info.FType = ftError;
    return AddItem(msg, std::move(info));
}

void TFileTransferList::UpdateItem(int index, const TFileTransferInfo& info) {
    if (!Valid(index))
        return;
    TFileTransferInfo& e = *items_[index].second;
    // Only a strictly newer time replaces the entry, so of equal times the first one added stays.
    // FType, names, FDest and IsSelected are not changed.
    if (info.FTimeStamp <= e.FTimeStamp)
        return;
    e.FSource = info.FSource;
    e.FTimeStamp = info.FTimeStamp;
    e.FAttr = info.FAttr;
    e.DirIndex = info.DirIndex;
    e.USize = info.USize;
    e.FSize = info.FSize;
    e.Compressed = info.Compressed;
    e.ZipCompressed = info.ZipCompressed;
    e.Encrypted = info.Encrypted;
}

void TFileTransferList::SetError(int index, const std::string& msg) {
    if (!Valid(index))
        return;
    // The item's name becomes the message.
    items_[index].first = msg;
    items_[index].second->FType = ftError;
}

void TFileTransferList::UpdateIndex(int index, uint32_t dirIndex) {
    if (Valid(index))
        items_[index].second->DirIndex = dirIndex;
}

int TFileTransferList::IndexOfDestFile(const std::string& fileName, int maxCount) const {
    // A negative maxCount searches the whole list, otherwise only the first maxCount entries; 0
    // finds nothing and gives -1.
    int limit = maxCount < 0 ? Count() : std::min(maxCount, Count());
    for (int i = 0; i < limit; ++i)
        if (SameText(items_[i].second->FDest, fileName))
            return i;
    return -1;
}

int TFileTransferList::IndexOfSourceFile(const std::string& fileName, int maxCount) const {
    int limit = maxCount < 0 ? Count() : std::min(maxCount, Count());
    for (int i = 0; i < limit; ++i)
        if (SameText(items_[i].second->FSource, fileName))
            return i;
    return -1;
}

void TFileTransferList::SortByDate() {
    // Newest first; the stable sort keeps the order of entries with equal times.
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return a.second->FTimeStamp > b.second->FTimeStamp;
    });
}

void TFileTransferList::SortBySize() {
    // Smallest first, stable.
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return a.second->FSize < b.second->FSize;
    });
}

void TFileTransferList::RemoveEntry(int index) {
    if (Valid(index))
        items_.erase(items_.begin() + index);
}

const TFileTransferInfo& TFileTransferList::GetFileTransferInfo(int index) const {
    // noItem_ stands in for an index out of range.
    return Valid(index) ? *items_[index].second : noItem_;
}

TFileTransferInfo* TFileTransferList::Item(int index) {
    return Valid(index) ? items_[index].second.get() : nullptr;
}

TFileType TFileTransferList::GetFileType(int index) const {
    return Valid(index) ? items_[index].second->FType : ftNone;
}

void TFileTransferList::SetFileType(int index, TFileType kind) {
    if (Valid(index))
        items_[index].second->FType = kind;
}

bool TFileTransferList::GetSelected(int index) const {
    return Valid(index) && items_[index].second->IsSelected;
}

void TFileTransferList::SetSelected(int index, bool selected) {
    if (Valid(index))
        items_[index].second->IsSelected = selected;
}

TFileCopyInfo* TFileCopyList::Find(const std::string& key) {
    auto it = index_.find(key);
    // The pointer points into infos_ and holds only until a later Add grows that vector.
    return it == index_.end() ? nullptr : &infos_[it->second];
}

void TFileCopyList::Add(const std::string& key, TFileCopyInfo info) {
    // A repeated key keeps its first position; only its info is replaced.
    if (TFileCopyInfo* existing = Find(key)) {
        *existing = std::move(info);
        return;
    }
    // The map records the position the key takes before both vectors grow.
    index_.emplace(key, keys_.size());
    keys_.push_back(key);
    infos_.push_back(std::move(info));
}

void TFileCopyList::Clear() {
    // All three are cleared together, so the map never points past the vectors.
    keys_.clear();
    infos_.clear();
    index_.clear();
}

} // namespace tx
