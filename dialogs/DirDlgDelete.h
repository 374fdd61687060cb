#pragma once
// Deleting a folder with everything below it, for the folder dialog's "Definitely".

#include <string>

namespace tx {

struct TTreeDeletion {
    unsigned Dirs = 0;     // folders removed
    unsigned Files = 0;    // files (and links, never followed) removed
    unsigned Failures = 0; // entries that could not be removed
};

// Removes the files of every folder below 'folder' and of the folder itself, then each
// folder whose files all went. A file that stays keeps its folder and the folders above
// it. Links are removed, never followed.
TTreeDeletion DeleteTree(const std::string& folder);

} // namespace tx
