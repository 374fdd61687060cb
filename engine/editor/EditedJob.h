#pragma once
// The keys of a backup job that the job editor shows and changes, read from and written
// into a whole job file held in memory. Every other section and key of the file stays as
// it is; the numbered keys and sections the editor owns (sources, sub-folders, folder
// masks) are renumbered, and the surplus ones of a shorter list removed.

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

class TMemIniFile;

struct TEditedSource {
    bool Enabled = true;
    std::string Source;
    std::string Volume;
    bool Regular = false;
    int FilterMode = 0; // 0 every file, 1 only the files the filter matches, 2 all others
    std::string Filter;
    int BackupMode = 1; // 0 only the types in Include; else every type but those in Exclude
    std::string Include;
    std::string Exclude;
    std::string DirFilter; // the masks or the regular expression, without the "#" marker
    bool DirRegular = false;
    bool IncludeDirs = false; // the folder filter and sub-folders name what is taken
    std::vector<std::string> SubDirs;
    int Origin = -1; // the number of the section it was read from; -1 for a new source

    bool operator==(const TEditedSource&) const = default;
};

struct TEditedJob {
    std::string Destination;
    std::string Note;
    std::string DriveId;
    int DestMode = 0;
    bool Compress = false;
    bool CompressAsZip = false;
    std::string NoCompTypes;
    int Encrypt = 0;
    bool FixPassword = false;
    std::string Password; // the cipher's bytes
    bool PasswordChanged = false;
    int LogFile = 1;
    std::string LogName;
    int Timespan = 2;
    bool IgnoreDst = true;
    bool SyncMode = false;
    bool UseRecycler = false;
    bool EmptyDirs = true;
    int ZipArchive = 0;
    std::string ZipName;
    int64_t ZipSplitSize = 0;
    bool ZipEncryptNames = false;
    int SendMail = 0;                     // 0 none, 1 always, 2 only after errors
    int AttachLog = 0;                    // of section "Mail", the same values
    int AsZip = 0;                        // of section "Mail": 0 no, 1 yes, 2 yes and encrypted
    std::vector<std::string> GlobalMasks; // section "DirFilter"
    std::vector<TEditedSource> Sources;

    bool operator==(const TEditedJob&) const = default;
};

// The job's values; a file without them gives the engine's defaults.
TEditedJob ReadEditedJob(const TMemIniFile& ini);

// Writes the values into the file, leaving what the editor does not own.
void WriteEditedJob(const TEditedJob& job, TMemIniFile& ini);

// Why the engine would refuse the job, or why it would back up nothing; empty when the
// job is usable.
std::string CheckEditedJob(const TMemIniFile& ini);

// A size in bytes as typed: digits with an optional unit K, M or G (powers of 1024); -1
// when the text is none. SizeText gives the shortest such text of a size.
int64_t ParseSizeText(const std::string& text);
std::string SizeText(int64_t bytes);

} // namespace tx
