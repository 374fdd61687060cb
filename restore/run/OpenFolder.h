#pragma once
// The destination folder of the files being restored, kept open while one file after
// another goes into it, so that each file is made and renamed relative to it rather than
// by a path looked up anew. Below the run's target the folder is opened one name at a
// time without following a link: a link put in place of a folder after the run made it
// is never entered, and a folder moved away or replaced meanwhile only fails the files
// that still go to it.

#include <string>

namespace tx::Internal {

class TOpenFolder {
public:
    TOpenFolder() = default;
    ~TOpenFolder() { Close(); }
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;

    // The open folder dir (target, or a folder below it); -1 with errno when it cannot
    // be opened that way. Opens it unless it is the folder opened last.
    int Get(const std::string& target, const std::string& dir);
    void Close();

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace tx::Internal
