#pragma once
// Where a source file lands in the destination and under which stored name.

#include "engine/JobSpec.h"

#include <functional>
#include <string>
#include <vector>

namespace tx {

// The folder that stands for the drive: Linux paths have no drive letter, so the
// pattern only loses its "?" ("Drv?" gives "Drv").
std::string DriveFolder(const std::string& driveId);

// The destination folder of a source folder: with layout 0 the drive folder followed by
// the source's path below "/", with layout 1 that path alone.
std::string DestinationFolder(const std::string& destRoot, const TBackupJobSpec& job,
                              const std::string& sourceFolder);

// The suffix a stored copy gets (".gz", ".gze", ".zip", ".enc" or none) for a file of
// that name.
std::string StoredSuffix(const TBackupJobSpec& job, const std::string& fileName);

// The suffix of a file's stored copy where its folder holds other files too ('hasFile'
// tells whether a path of that folder is a source file): a file stored as it is (a type
// without compression) whose name is taken by the copy of another file ("X.gz" beside
// "X") is stored as a gzip copy instead (".gz"), which a restore expands to its name.
std::string StoredSuffixAmong(const TBackupJobSpec& job, const std::string& fileName,
                              const std::function<bool(const std::string&)>& hasFile);

// The source folder that a folder below the destination root mirrors; empty for a
// folder above the mirrored ones (the drive folder, the root itself).
std::string SourceFolderOf(const std::string& destRoot, const TBackupJobSpec& job,
                           const std::string& destFolder);

// Whether the data of a file of that name is compressed (its type is not in NoCompTypes).
bool CompressesType(const TBackupJobSpec& job, const std::string& fileName);

// The file names whose stored copy may have that name (a plain "a.tar.gz" and the gzip
// copy of "a.tar" share one; "a.tar.gz.gz" may hold "a.tar.gz" moved aside by
// StoredSuffixAmong); empty when the name is not one this job writes.
std::vector<std::string> SourceNamesOfStored(const TBackupJobSpec& job,
                                             const std::string& storedName);

} // namespace tx
