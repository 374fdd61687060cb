#pragma once
// Moving the content of a folder into another folder without losing anything on the way.

#include <functional>
#include <string>

namespace tx {

// Moves everything in 'source' into the existing folder 'dest'; 'source' is gone
// afterwards. Within one file system an empty 'dest' is replaced in one rename; otherwise
// every entry is copied (links as links, with permissions and modification times) under a
// temporary name, the copies take their names (replacing entries of 'dest' of the same
// name), are checked and flushed to the disk, and only then is 'source' deleted. Returns 0
// or the errno of the first failure; then 'source' is complete and 'dest' holds what it
// held before. 'idle' (may be empty) is called after every entry copied.
int MoveFolder(const std::string& source, const std::string& dest,
               const std::function<void()>& idle);

} // namespace tx
