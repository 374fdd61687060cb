#pragma once
// The desktop's trash (the freedesktop.org trash layout): files put there can be
// brought back by the user's file manager.

#include <string>

namespace tx {

// Moves the file or folder into the home trash ($XDG_DATA_HOME/Trash) with its
// ".trashinfo" record. Returns 0 or an errno value (EXDEV when the item lies on another
// file system than the trash; the item is then left where it is).
int MoveToTrash(const std::string& path);

} // namespace tx
