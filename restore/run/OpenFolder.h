#pragma once
// The destination folder of the files being restored, kept open while one file after
// another goes into it, so that each file is made and renamed relative to it rather than
// by a path looked up anew. Below the run's target the folder is opened one name at a
// time without following a link: a link put in place of a folder after the run made it
// is never entered, and a folder moved away or replaced meanwhile only fails the files
// that still go to it.

#include <memory>
#include <string>

namespace tx::Internal {

class TOpenFolder {
public:
    TOpenFolder() = default;
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;

    // The open folder dir (target, or a folder below it); -1 with errno when it cannot
    // be opened that way. Opens it unless it is the folder opened last.
    int Get(const std::string& target, const std::string& dir);
    // Keeps the folder Get gave last open while the holder lives, also past Close or the
    // opening of another folder (for files still being written into it elsewhere).
    std::shared_ptr<const int> Hold() const { return fd_; }
    void Close();

private:
    std::string path_;
    std::shared_ptr<const int> fd_; // closes the folder with the last holder
};

} // namespace tx::Internal
