#pragma once
// Writing a whole file so that readers see either the old or the complete new content.

#include <string>
#include <string_view>

namespace tx {

// Writes data to a temporary file beside 'path' and renames it over 'path' (through a
// symbolic link to its target), keeping the permissions of the file it replaces. A new
// file, or one in a folder where no temporary file can be made, is written in place.
// Returns 0 or the errno of the failure.
int WriteFileReplacing(const std::string& path, std::string_view data);

} // namespace tx
