#pragma once
// The files of a mail folder as the "Show files" window lists them.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tx {

struct TProfileFile {
    std::string Name;     // relative to the folder, with "/"; a folder's name ends in "/"
    uintmax_t Size = 0;   // bytes; 0 for a folder
    std::time_t Modified; // last modification
};

// Every file below 'folder' in name order, with the folders that hold no files; links are
// listed, not followed. False when the folder cannot be read at all.
bool ListProfileFiles(const std::string& folder, std::vector<TProfileFile>& files);

} // namespace tx
