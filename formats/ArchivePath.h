#pragma once
// Folders inside zip archives are named by the archive's path followed by the folder
// inside it ("/backup/b.zip/docs"), as the folder trees of the windows show them.

#include <string>

namespace tx {

// True when a leading part of path is an existing ".zip" file; archive receives that
// file and inner the rest (without leading "/", empty for the archive's top).
bool SplitArchivePath(const std::string& path, std::string& archive, std::string& inner);

} // namespace tx
