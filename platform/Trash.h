#pragma once
// The desktop's trash (the freedesktop.org trash layout): files put there can be
// brought back by the user's file manager.

#include <string>

namespace tx {

// Moves the file or folder into the trash of the file system that holds it, with its
// ".trashinfo" record: the home trash ($XDG_DATA_HOME/Trash) when the item lies on the
// home trash's file system, else the trash at the top directory (the mount point) of the
// item's file system. Never copies: returns 0 or an errno value, and on failure the item
// is left where it is.
int MoveToTrash(const std::string& path);

namespace Internal {

// The top directory of the file system that holds 'path' (not following a final link):
// the highest folder above it on the same device. Empty when 'path' does not exist.
std::string TopDirOf(const std::string& path);

// Moves the item below 'topDir' into that file system's trash: "$topDir/.Trash/$uid" when
// "$topDir/.Trash" is a directory with the sticky bit and not a link (made so by an
// administrator), else "$topDir/.Trash-$uid", created with mode 0700. The record names the
// item relative to 'topDir'.
int MoveToTopDirTrash(const std::string& path, const std::string& topDir);

} // namespace Internal

} // namespace tx
