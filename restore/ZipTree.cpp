/*
 * Builds a folder tree over a zip-mode restore list and keeps each folder's none, all or part
 * state in step with the list's selection flags. Build walks the list once: it opens a root at
 * each ftRoot line, places folder lines by their destination path, and attaches file lines to the
 * last folder placed. It then sums the files below each node and works out every state from the
 * bottom up. The toggles change the list's flags first, then recompute the folder they touched and
 * its ancestors. The list's indices must therefore stay as they were between Build and any later
 * call.
 */
#include "restore/ZipTree.h"

#include "platform/TextCase.h"

#include <algorithm>

namespace tx {

namespace {

// True for an empty vector, so a folder without files of its own counts as fully selected by its
// files.
bool AllSelected(const TFileTransferList& list, const std::vector<int>& files) {
    return std::all_of(files.begin(), files.end(), [&](int i) { return list.GetSelected(i); });
}

// False for an empty vector.
bool AnySelected(const TFileTransferList& list, const std::vector<int>& files) {
    return std::any_of(files.begin(), files.end(), [&](int i) { return list.GetSelected(i); });
}

} // namespace

void TZipFolderTree::Clear() {
    nodes_.clear();
    roots_.clear();
    childIndex_.clear();
    list_ = nullptr;
}

// Nodes are only appended, so a child's index is always greater than its parent's. Roots get no
// name index, so two ftRoot lines with one name give two separate roots.
int TZipFolderTree::AddNode(int parent, const std::string& name) {
    const int node = Count();
    const int row = static_cast<int>(parent < 0 ? roots_.size() : nodes_[parent].Children.size());
    nodes_.push_back({.Name = name, .Parent = parent, .Row = row});
    childIndex_.emplace_back();
    if (parent < 0)
        roots_.push_back(node);
    else {
        nodes_[parent].Children.push_back(node);
        childIndex_[parent].emplace(LowerCaseUtf8(name), node);
    }
    return node;
}

// Splits on '/', skipping empty and "." parts, and matches each part without regard to case. For
// example, "Docs/./img/" under a root with a child "docs" reuses that child and adds "img" below
// it. An empty path returns the root itself.
int TZipFolderTree::FindOrAddPath(int root, const std::string& path) {
    int node = root;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        const auto found = childIndex_[node].find(LowerCaseUtf8(part));
        node = found != childIndex_[node].end() ? found->second : AddNode(node, part);
    }
    return node;
}

void TZipFolderTree::Build(TFileTransferList& list, bool emptyDirsCount) {
    Clear();
    list_ = &list;
    emptyDirsCount_ = emptyDirsCount;
    int dirs = 0;
    for (int i = 0; i < list.Count(); ++i)
        dirs += IsDirType(list.GetFileType(i), true);
    // Counts every folder-like line, empty folders included whatever emptyDirsCount says; above
    // kMaxCountedDirs the captions lose their counts.
    showCounts_ = dirs <= kMaxCountedDirs;
    int root = -1;
    int current = -1;
    for (int i = 0; i < list.Count(); ++i) {
        const TFileType type = list.GetFileType(i);
        if (type == ftRoot) {
            root = current = AddNode(-1, list.Strings(i));
        } else if (root >= 0 && IsDirType(type, emptyDirsCount)) {
            current = FindOrAddPath(root, list.GetFileTransferInfo(i).FDest);
            nodes_[current].DirIndex = i;
        } else if (root >= 0 && type == ftEmpty) {
            current = -1; // an archive without entries: its files belong to no folder
        } else if (current >= 0 && IsFileType(type)) {
            // File lines before any root, or after an empty archive, have no folder here. They are
            // left out of the captions and of SelectedFiles and SelectedSize.
            nodes_[current].Files.push_back(i);
        }
    }
    for (int r : roots_)
        CountBelow(r);
    // Walking back from the last node reaches every child before its parent, because AddNode only
    // appends. UpdateFolder needs that order, since it reads the children's states.
    for (int n = Count() - 1; n >= 0; --n)
        UpdateFolder(n);
}

// Adds each child's own files to the child's BelowFiles, so a folder whose child holds 2 files and
// whose grandchild holds 3 gets 5.
int TZipFolderTree::CountBelow(int node) {
    int below = 0;
    for (int child : nodes_[node].Children)
        below += static_cast<int>(nodes_[child].Files.size()) + CountBelow(child);
    nodes_[node].BelowFiles = below;
    return below;
}

std::string TZipFolderTree::Caption(int node) const {
    const TZipNode& n = nodes_[node];
    if (!showCounts_)
        return n.Name;
    // For example "img (3+10)": 3 files of its own and 10 in its subfolders.
    return n.Name + " (" + std::to_string(n.Files.size()) + "+" + std::to_string(n.BelowFiles) +
           ")";
}

void TZipFolderTree::SetState(int node, TNodeState state) {
    nodes_[node].State = state;
    // A partly selected folder keeps its list entry selected; only nsNone clears it.
    if (nodes_[node].DirIndex >= 0)
        list_->SetSelected(nodes_[node].DirIndex, state != nsNone);
}

// A folder's state from its own files and its children's states.
void TZipFolderTree::UpdateFolder(int node) {
    const TZipNode& n = nodes_[node];
    const bool ownAll = AllSelected(*list_, n.Files);
    const bool ownAny = AnySelected(*list_, n.Files);
    bool childrenAll = true;
    bool childrenAny = false;
    for (int child : n.Children) {
        childrenAll = childrenAll && nodes_[child].State == nsAll;
        childrenAny = childrenAny || nodes_[child].State != nsNone;
    }
    // With emptyDirsCount_, a folder with nothing selected stays nsPart, so SetState keeps its own
    // entry selected.
    TNodeState state = nsPart;
    if (ownAll && childrenAll)
        state = nsAll;
    else if (!ownAny && !childrenAny && !emptyDirsCount_)
        state = nsNone;
    // An empty folder restored as a folder keeps its own selection when nothing is chosen.
    if (n.Files.empty() && n.Children.empty())
        state = list_->GetSelected(n.DirIndex) || n.DirIndex < 0 ? nsAll : nsNone;
    SetState(node, state);
}

void TZipFolderTree::UpdateAncestors(int node) {
    for (int p = nodes_[node].Parent; p >= 0; p = nodes_[p].Parent)
        UpdateFolder(p);
}

void TZipFolderTree::ToggleFile(int node, int listIndex) {
    list_->SetSelected(listIndex, !list_->GetSelected(listIndex));
    UpdateFolder(node);
    UpdateAncestors(node);
}

void TZipFolderTree::SetBranch(int node, bool selected) {
    for (int file : nodes_[node].Files)
        list_->SetSelected(file, selected);
    for (int child : nodes_[node].Children)
        SetBranch(child, selected);
    SetState(node, selected ? nsAll : nsNone);
}

bool TZipFolderTree::ToggleFolder(int node) {
    // With the counts hidden, only folders without subfolders can be toggled as a whole.
    if (!showCounts_ && !nodes_[node].Children.empty())
        return false;
    // Anything short of nsAll, whether nsPart or nsNone, selects the whole branch; only nsAll
    // clears it.
    SetBranch(node, nodes_[node].State != nsAll);
    UpdateAncestors(node);
    return true;
}

void TZipFolderTree::SelectAll(bool selected) {
    for (int i = 0; i < list_->Count(); ++i)
        if (IsFileType(list_->GetFileType(i)) || IsDirType(list_->GetFileType(i), true))
            list_->SetSelected(i, selected);
    // States are written directly rather than through SetState, because the loop above has already
    // set every folder's list entry.
    for (TZipNode& n : nodes_)
        n.State = selected ? nsAll : nsNone;
}

unsigned TZipFolderTree::SelectedFiles() const {
    unsigned count = 0;
    // Counts only files attached to a node.
    for (const TZipNode& n : nodes_)
        for (int file : n.Files)
            count += list_->GetSelected(file);
    return count;
}

int64_t TZipFolderTree::SelectedSize() const {
    int64_t size = 0;
    for (const TZipNode& n : nodes_)
        for (int file : n.Files)
            if (list_->GetSelected(file))
                size += list_->GetFileTransferInfo(file).USize;
    return size;
}

} // namespace tx
