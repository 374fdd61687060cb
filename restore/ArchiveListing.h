#pragma once
// The files and subfolders of one folder inside a zip archive, as the directory mode's
// file list shows a folder inside an archive.

#include "restore/FolderListing.h"

#include <string>
#include <vector>

namespace tx {

// Lists the entries directly inside inner ("" for the archive's top; "/" delimited).
// Returns an empty text or why the archive could not be read.
std::string ListArchiveFolder(const std::string& archive, const std::string& inner,
                              std::vector<TFolderEntry>& out);

} // namespace tx
