#pragma once
// The engine's view of a job file: the keys of a backup job (".buj") and of a restore job
// (".rsj") that decide what is copied and how. Besides the keys the programs write, a
// backup job may carry three keys of the engine's own in section "Global":
//   ZipArchive       0 a single-entry zip copy per file (default), 1 one archive for the
//                    whole backup, 2 one archive in every folder of the backup
//   ZipName          file name of those archives (default "backup.zip")
//   ZipSplitSize     with ZipArchive 1: segment size in bytes (0: not split)
//   ZipEncryptNames  with ZipArchive 1 and encryption: the entry names are encrypted too
// They apply when CompressAsZip is 1. A restore job may carry one in section "Restore":
//   ZipArchive       0 Source is a backup folder (default), 1 Source is an archive of
//                    the whole backup, 2 Source names the archives of that name in every
//                    folder below its folder

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

class TMemIniFile;

struct TSourceSpec {
    std::string Source; // the folder, without trailing "/"
    std::string Volume;
    bool Regular = false;
    int FilterMode = 0;
    std::string Filter;
    int BackupMode = 0; // 0: only the types in IncludeTypes; else all but ExcludeTypes
    std::vector<std::string> IncludeTypes;
    std::vector<std::string> ExcludeTypes;
    std::string DirFilter; // "|"-separated masks, or a regular expression when DirRegular
    bool DirRegular = false;
    bool IncludeDirs = false;
    std::vector<std::string> SubDirs;
};

enum class TStorage { Plain, Gzip, ZipCopy, ZipArchive, ZipPerFolder };

struct TBackupJobSpec {
    std::string Destination;
    std::string DriveId = "Drv?";
    int DestMode = 0;
    bool Compress = false;
    bool CompressAsZip = false;
    std::vector<std::string> NoCompTypes;
    int Encrypt = 0; // key mode 1..3; 0 none
    bool FixPassword = false;
    std::string Password; // bytes handed to the cipher
    int LogFile = 1;      // 1 short, 2 long
    std::string LogName;
    int Timespan = 2;
    bool IgnoreDst = true;
    bool SyncMode = false;
    bool UseRecycler = false;
    bool EmptyDirs = true;
    int BackupCount = 1;
    int ZipArchive = 0;
    std::string ZipName = "backup.zip";
    int64_t ZipSplitSize = 0;
    bool ZipEncryptNames = false;
    std::vector<std::string> GlobalDirMasks; // section "DirFilter": excluded everywhere
    std::vector<TSourceSpec> Sources;        // the enabled sources, in order

    TStorage Storage() const;
};

struct TRestoreJobSpec {
    std::string Source;
    std::string DestDir;
    bool ClearDest = false;
    int Overwrite = 0; // 0 always, 1 only when the stored file is newer, 2 never
    int UnCompress = 0;
    std::string Password;
    int LogFile = 1;
    std::string LogName;
    int Timespan = 2;
    bool IgnoreDst = true;
    bool EmptyDirs = false;
    int ZipArchive = 0;
};

// Reads the job; an empty result text means it is usable, otherwise the text says why
// not (the job is invalid).
std::string ReadBackupJob(const TMemIniFile& ini, TBackupJobSpec& job);
std::string ReadRestoreJob(const TMemIniFile& ini, TRestoreJobSpec& job);

// Splits a comma (or other) separated list, trimming blanks and dropping empty items.
std::vector<std::string> SplitList(const std::string& text, char separator);

} // namespace tx
