#pragma once
// The restore program's command line: options ("/" or "-" and a word that may be any
// prefix of dir, sched, zip, path or dark) and the files to open.

#include <optional>
#include <string>
#include <vector>

namespace tx {

// The kinds of directory-mode restore, as the settings keep them.
enum TRestoreMode { rmSelected = 0, rmWholeDir = 1, rmSchedule = 2 };

struct TRestoreCommandLine {
    std::optional<TRestoreMode> Mode; // set by dir or sched, or selected files for any file
    bool Zip = false;
    bool Dark = false;
    std::string Path;               // the path option's folder; empty when not given
    std::vector<std::string> Files; // the first with its path, the others by name only
    bool Any = false;               // any parameter was given
};

TRestoreCommandLine ParseRestoreCommandLine(const std::vector<std::string>& arguments);

// What the window opens with after the command line was read.
struct TRestoreStart {
    bool Zip = false;
    std::string Archive;             // in zip mode: the archive (or folder + "/*.zip")
    std::string Source;              // the source folder; empty: the one of the settings
    std::vector<std::string> Marked; // names to mark in the file list
};

// The first file decides: a ".zip" file opens zip mode with that archive, any other file
// gives its folder as source and the names to mark. Without files an existing path option
// becomes the source (in zip mode the archive choice folder + "/*.zip"). Relative names
// are taken against the path option, else against the current folder.
TRestoreStart ResolveRestoreStart(const TRestoreCommandLine& line);

} // namespace tx
