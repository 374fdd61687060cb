#pragma once
// Folder placeholders in option values that name folders or files ("ini", "taskdir",
// "logdir"): %perspath%, %appdata%, %profile% and the other names of the user's and the
// system's folders.

#include <string>
#include <string_view>

namespace tx {

// Replaces every folder placeholder (names without regard to case) by its folder, without
// trailing "/"; a folder that is not known gives an empty text.
std::string ExpandPathPlaceholders(std::string_view text);

} // namespace tx
