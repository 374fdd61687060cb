#pragma once
// Puts a newly written archive in the place of the old one so that a complete archive
// always exists. The new archive (with its segments) is written into a private folder
// beside the final name. An unsplit archive replacing an unsplit one is renamed over it;
// otherwise the old set is moved aside into a second private folder (the archive file
// first), the new set moved into place (the archive file last) and the old set removed.
// A failure moves everything back; a run cut short in between is repaired by the next
// one: while the archive file is missing under its name, the set aside is complete.
// Names are never followed: a link at a final name is moved aside like a file.

#include <string>
#include <sys/types.h>

namespace tx {

class TArchiveReplacement {
public:
    // Makes the private folder beside 'archive'; raises EZipError when it cannot.
    explicit TArchiveReplacement(std::string archive);
    // Removes the private folder with whatever is still in it.
    ~TArchiveReplacement();
    TArchiveReplacement(const TArchiveReplacement&) = delete;
    TArchiveReplacement& operator=(const TArchiveReplacement&) = delete;

    // Where the new archive is written.
    const std::string& NewName() const { return FNewName; }
    // Gives the new set the permissions 'mode' and puts it in place; false when the old
    // archive stays, with the reason in 'error'.
    bool Commit(mode_t mode, std::string& error);

private:
    std::string FArchive;
    std::string FFolder; // private folder of the new set
    std::string FNewName;
};

// Repairs what an interrupted replacement left beside 'archive'.
void RecoverArchive(const std::string& archive);

// Whether 'name' (without folder) belongs to the archive 'zipName': the archive file, one
// of its segments or a private folder of a replacement.
bool IsArchiveFileName(const std::string& name, const std::string& zipName);

// Removes the archive and its segments; 0 or errno of the first failure.
int RemoveArchive(const std::string& archive);

// Applies 'mode' to every file of the archive's set, never through a link.
void SetArchiveMode(const std::string& archive, mode_t mode);

} // namespace tx
