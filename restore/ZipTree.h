#pragma once
// The folder tree of a zip-mode restore list, with the selection state of every folder
// (nothing, all or part of it selected). The list's IsSelected flags are the one record
// of the selection: the tree reads and changes them and keeps the folder states in step.

#include "restore/TxFileList.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tx {

enum TNodeState { nsNone = 0, nsAll = 1, nsPart = 2 };

// Above this many folders the counts and whole-branch toggling are left out.
inline constexpr int kMaxCountedDirs = 5000;

struct TZipNode {
    std::string Name;
    int Parent = -1;
    int Row = 0; // its place among its parent's children (or the roots)
    std::vector<int> Children;
    int DirIndex = -1;      // the folder's entry in the list, -1 for none
    std::vector<int> Files; // list indices of its own files
    int BelowFiles = 0;     // files in all its subfolders
    TNodeState State = nsAll;
};

class TZipFolderTree {
public:
    // Builds the tree from the list (which must outlive the tree's use).
    void Build(TFileTransferList& list, bool emptyDirsCount);
    void Clear();

    int Count() const { return static_cast<int>(nodes_.size()); }
    const TZipNode& Node(int node) const { return nodes_[node]; }
    const std::vector<int>& Roots() const { return roots_; }
    bool ShowCounts() const { return showCounts_; }
    // "name (own+below)" with counts, else the name.
    std::string Caption(int node) const;

    // Flips one file of the node and updates the folder states up to the root.
    void ToggleFile(int node, int listIndex);
    // Sets every file and folder of the branch; false (nothing changed) when the branch
    // has subfolders and the counts are left out.
    bool ToggleFolder(int node);
    void SelectAll(bool selected);

    unsigned SelectedFiles() const;
    int64_t SelectedSize() const;

private:
    int AddNode(int parent, const std::string& name);
    int FindOrAddPath(int root, const std::string& path);
    int CountBelow(int node);
    void SetBranch(int node, bool selected);
    void SetState(int node, TNodeState state);
    void UpdateFolder(int node);
    void UpdateAncestors(int node);

    TFileTransferList* list_ = nullptr;
    bool emptyDirsCount_ = false;
    bool showCounts_ = false;
    std::vector<TZipNode> nodes_;
    std::vector<int> roots_;
    std::vector<std::unordered_map<std::string, int>> childIndex_; // lower-case name
};

} // namespace tx
