#pragma once
// The four starting points of the folder dialog and the folders each shows at its top.

#include "dialogs/DirTreeModel.h"

#include <string>
#include <vector>

namespace tx {

enum TRootFolder { rfDesktop, rfPersonal, rfMyComputer, rfNetwork };

// rfDesktop: the desktop folder and the home folder; rfPersonal: the documents folder;
// rfMyComputer: the file system, the home folder and every mounted volume that holds
// files (named by its label where it has one); rfNetwork: the network places.
std::vector<TTopFolder> TopFoldersOf(TRootFolder root);

// A path on a network place (the desktop's gvfs folder or a network volume).
bool IsNetworkPath(const std::string& path);

} // namespace tx
