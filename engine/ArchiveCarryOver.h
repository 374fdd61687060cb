#pragma once
// The entries of the archive that a run replaces, so that the new archive can take those
// whose files did not change (or could not be read) as they are: compressed, and
// encrypted where they are, never expanded.

#include "engine/JobSpec.h"
#include "formats/zip/TZipWrite.h"
#include "formats/zip/ZipTypes.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace tx {

class TOldArchive {
public:
    // Reads the directory of the archive when a regular file has its name (and 'use' is
    // set). Without one, or when it cannot be read, the old archive holds no entries.
    TOldArchive(const std::string& path, const TBackupJobSpec& job, bool use = true);

    // The file entry of that name when its data suits the job (encrypted as the job
    // encrypts, with the job's password); null otherwise.
    const TPkHeader* Find(const std::string& name);
    const std::map<std::string, TPkHeader>& Files() const { return FFiles; }
    const std::set<std::string>& Folders() const { return FFolders; }
    bool Exists() const { return FExists; }
    // An archive is there whose entries cannot be told (not read, or not with the job's
    // password): every file must be read anew.
    bool Unknown() const { return FUnknown; }

    // Copies the entry's data as it is into 'zip' under 'name'. A failure to read the
    // old archive raises EZipError with the kind ekRead.
    void CopyEntry(TZipWrite& zip, const std::string& name, const TPkHeader& entry) const;

private:
    bool PasswordFits(const TPkHeader& entry);

    std::string FPath;
    const TBackupJobSpec& FJob;
    bool FExists = false;
    bool FUnknown = false;
    int FLastSegment = 0;
    std::map<std::string, TPkHeader> FFiles;
    std::set<std::string> FFolders;
    std::optional<bool> FPasswordFits;
};

// The options that give a copied entry the time, attributes and mode it had.
TZipEntryOptions CarriedOptions(const TPkHeader& entry);

} // namespace tx
