/*
 * Turns a job file already loaded into a TMemIniFile into a backup or restore spec: each key is
 * read with its default, some are trimmed, clamped or replaced on the way, and the finished spec
 * is then checked, so the caller gets an empty text or the first reason the job cannot run.
 * Sources come from numbered sections Dir000, Dir001 and so on, counted by DirCount, and
 * subfolders and global folder masks from numbered keys in the same way, each capped at 1000.
 */
#include "engine/JobSpec.h"

#include "formats/PasswordText.h"
#include "formats/SafeFormat.h"
#include "formats/TextFilter.h"
#include "foundation/MemIniFile.h"
#include "platform/Translation.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace tx {

namespace {

constexpr const char* kGlobal = "Global";

// Strips only blanks and tabs: "  a b\t" gives "a b"; an all-blank text gives an empty one, since
// b and e are then both npos.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// One pair of enclosing double quotes is removed after trimming, so "\"My Dir\"" gives My Dir; a
// lone quote character stays, being shorter than two.
std::string Unquote(const std::string& s) {
    std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

// A lone "/" is kept so the root stays an absolute path; "/home/u//" gives "/home/u".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Three zero-padded digits: 7 gives "Dir007". The callers stop below 1000, so the width never
// grows.
std::string DirSection(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "Dir%03d", index);
    return name;
}

// Same padding for key names: ("SubDir", 12) gives "SubDir012".
std::string NumberedKey(const char* prefix, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d", prefix, index);
    return name;
}

// A folder filter value: "#" followed by another character starts a regular expression;
// one leading "#" is dropped either way; commas separate the alternatives.
void ReadDirFilter(const std::string& value, TSourceSpec& source) {
    // Examples: "#\.git" is a regular expression "\.git"; "##x" is not one and becomes the mask
    // "#x"; "tmp,cache" becomes "tmp|cache". The comma swap applies to regular expressions too.
    std::string text = value;
    source.DirRegular = text.size() >= 2 && text[0] == '#' && text[1] != '#';
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    for (char& c : text)
        if (c == ',')
            c = '|';
    source.DirFilter = text;
}

TSourceSpec ReadSource(const TMemIniFile& ini, const std::string& section) {
    TSourceSpec s;
    s.Source = WithoutTrailingSlash(ini.ReadString(section, "Source", ""));
    s.Volume = ini.ReadString(section, "Volume", "");
    s.Regular = ini.ReadBool(section, "Regular", false);
    s.FilterMode = ini.ReadInteger(section, "FilterMode", 0);
    s.Filter = ini.ReadString(section, "Filter", "");
    // An empty filter or "*.*" becomes match-all: "." as a regular expression, "*" as a mask.
    if (s.Filter.empty() || s.Filter == "*.*")
        s.Filter = s.Regular ? "." : "*";
    // A mask of plain "*" passes every file, so filtering is switched off and CheckFilters then
    // skips the file filter.
    if (!s.Regular && s.Filter == "*")
        s.FilterMode = 0;
    s.BackupMode = ini.ReadInteger(section, "BackupMode", 0);
    s.IncludeTypes = SplitList(ini.ReadString(section, "Include", ""), ',');
    s.ExcludeTypes = SplitList(ini.ReadString(section, "Exclude", ""), ',');
    ReadDirFilter(ini.ReadString(section, "DirFilter", ""), s);
    s.IncludeDirs = ini.ReadBool(section, "IncludeDirs", false);
    int subCount = ini.ReadInteger(section, "SubCount", 0);
    // The cap of 1000 bounds the lookups whatever SubCount says; blank entries are dropped, so the
    // list may be shorter than SubCount.
    for (int i = 0; i < subCount && i < 1000; ++i) {
        std::string sub =
            WithoutTrailingSlash(Unquote(ini.ReadString(section, NumberedKey("SubDir", i), "")));
        if (!sub.empty())
            s.SubDirs.push_back(sub);
    }
    return s;
}

std::vector<std::string> ReadGlobalMasks(const TMemIniFile& ini) {
    std::vector<std::string> masks;
    // The global folder masks live in their own section "DirFilter", keys Mask000 onwards, with
    // the same cap and blank entries dropped.
    int count = ini.ReadInteger("DirFilter", "Count", 0);
    for (int i = 0; i < count && i < 1000; ++i) {
        std::string mask = Trim(ini.ReadString("DirFilter", NumberedKey("Mask", i), ""));
        if (!mask.empty())
            masks.push_back(mask);
    }
    return masks;
}

std::string ReadPassword(const TMemIniFile& ini, const std::string& section) {
    std::string text = ini.ReadString(section, "Password", "");
    // An empty stored value stays empty and is never handed to decryption.
    return text.empty() ? std::string() : DecryptPasswordText(BuildTextKey(), text);
}

// A filter that cannot be used would pass every file, so it makes the job invalid.
std::string CheckFilter(const std::string& text, bool regular, bool fileFilter) {
    // Regular expressions are judged by RegularExpressionError; masks by letting TTextFilter parse
    // them, which throws EFilterError on a bad one. fileFilter picks file or folder mask rules.
    if (regular) {
        std::string error = RegularExpressionError(text);
        return error.empty()
                   ? std::string()
                   : SafeFormat(_("Illegal regular expression \"%s\": %s"), {text, error});
    }
    TTextFilter filter(fileFilter, true);
    try {
        filter.SetFilter(text);
    } catch (const EFilterError&) {
        return SafeFormat(_("Illegal mask \"%s\""), {text});
    }
    return {};
}

std::string CheckFilters(const TSourceSpec& source) {
    // The file filter is checked only when FilterMode uses it; the folder filter whenever it is
    // set. The first error found is returned.
    std::string error =
        source.FilterMode == 0 ? std::string() : CheckFilter(source.Filter, source.Regular, true);
    if (error.empty() && !source.DirFilter.empty())
        error = CheckFilter(source.DirFilter, source.DirRegular, false);
    return error;
}

std::string CheckBackupJob(const TBackupJobSpec& job, bool ftp) {
    // The checks run in this order, so an FTP job is reported as such before any other problem.
    if (ftp)
        return _("FTP destinations are not supported");
    if (job.Destination.empty())
        return _("No destination specified");
    if (job.DestMode < 0 || job.DestMode > 1)
        return _("Unsupported destination layout");
    if (job.Sources.empty())
        return _("No source directory specified");
    for (const auto& s : job.Sources) {
        if (s.Source.empty() || s.Source[0] != '/')
            return _("Invalid source directory");
        if (std::string error = CheckFilters(s); !error.empty())
            return error;
    }
    // ZipSplitSize 0 means unsplit; any other value below 65536 is rejected, so 1000 is invalid
    // and 65536 valid.
    if (job.ZipArchive < 0 || job.ZipArchive > 2 || job.ZipSplitSize < 0 ||
        (job.ZipSplitSize > 0 && job.ZipSplitSize < 65536))
        return _("Invalid zip archive settings");
    return {};
}

} // namespace

std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    // Running while start <= size visits the piece after a final separator too, and blank pieces
    // are dropped: "a, ,b," gives {"a","b"}, and an empty text gives an empty list.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = Trim(text.substr(start, end - start));
        if (!item.empty())
            items.push_back(item);
        start = end + 1;
    }
    return items;
}

TStorage TBackupJobSpec::Storage() const {
    // The archive modes come first, so CompressAsZip with ZipArchive 1 or 2 gives an archive even
    // when Compress is off; otherwise Compress off means Plain, and on means ZipCopy or Gzip.
    if (CompressAsZip && ZipArchive == 1)
        return TStorage::ZipArchive;
    if (CompressAsZip && ZipArchive == 2)
        return TStorage::ZipPerFolder;
    if (!Compress)
        return TStorage::Plain;
    return CompressAsZip ? TStorage::ZipCopy : TStorage::Gzip;
}

std::string ReadBackupJob(const TMemIniFile& ini, TBackupJobSpec& job) {
    // Resetting first means that on any early return the caller holds defaults, not values from an
    // earlier read.
    job = TBackupJobSpec();
    if (!ini.LoadError().empty())
        return ini.LoadError();
    if (!ini.SectionExists(kGlobal))
        return _("Section \"Global\" is missing");
    job.Destination = ini.ReadString(kGlobal, "Destination", "");
    job.DriveId = ini.ReadString(kGlobal, "DriveId", "Drv?");
    job.DestMode = ini.ReadInteger(kGlobal, "DestMode", 0);
    job.Compress = ini.ReadBool(kGlobal, "Compress", false);
    job.CompressAsZip = ini.ReadBool(kGlobal, "CompressAsZip", false);
    std::string noComp = ini.ReadString(kGlobal, "NoCompTypes", "");
    // A lone "#" stands for an empty list.
    job.NoCompTypes = noComp == "#" ? std::vector<std::string>() : SplitList(noComp, ',');
    int encrypt = ini.ReadInteger(kGlobal, "Encrypt", 0);
    // Clamped to 0..3: -1 gives 0 and 7 gives 3.
    job.Encrypt = encrypt <= 0 ? 0 : encrypt > 3 ? 3 : encrypt;
    job.FixPassword = ini.ReadBool(kGlobal, "FixPassword", false);
    job.Password = ReadPassword(ini, kGlobal);
    job.LogFile = ini.ReadInteger(kGlobal, "LogFile", 1);
    job.LogName = ini.ReadString(kGlobal, "LogName", "");
    job.Timespan = ini.ReadInteger(kGlobal, "Timespan", 2);
    job.IgnoreDst = ini.ReadBool(kGlobal, "IgnoreDst", true);
    job.SyncMode = ini.ReadInteger(kGlobal, "SyncMode", 0) != 0;
    // The recycler is honoured only in sync mode.
    job.UseRecycler = job.SyncMode && ini.ReadBool(kGlobal, "UseRecycler", false);
    job.EmptyDirs = ini.ReadBool(kGlobal, "EmptyDirs", true);
    // The run counter stops one below the largest number, so counting a run cannot overflow.
    job.BackupCount = std::min(ini.ReadInteger(kGlobal, "BackupCount", 1), INT_MAX - 1);
    job.ZipArchive = ini.ReadInteger(kGlobal, "ZipArchive", 0);
    job.ZipName = ini.ReadString(kGlobal, "ZipName", "backup.zip");
    job.ZipSplitSize = ini.ReadInt64(kGlobal, "ZipSplitSize", 0);
    job.ZipEncryptNames = ini.ReadBool(kGlobal, "ZipEncryptNames", false);
    // An empty name, or one holding "/", falls back to the default, so the archive name cannot
    // lead into another folder.
    if (job.ZipName.empty() || job.ZipName.find('/') != std::string::npos)
        job.ZipName = "backup.zip";
    job.GlobalDirMasks = ReadGlobalMasks(ini);
    int dirCount = ini.ReadInteger(kGlobal, "DirCount", 0);
    for (int i = 0; i < dirCount && i < 1000; ++i) {
        std::string section = DirSection(i);
        // Missing or disabled sections are skipped, so Sources keeps the order of the sections,
        // but its indexes need not match their numbers.
        if (ini.SectionExists(section) && ini.ReadBool(section, "Enabled", true))
            job.Sources.push_back(ReadSource(ini, section));
    }
    // Validation runs only after every key is read; FtpBackup is read only here, to reject the
    // job.
    return CheckBackupJob(job, ini.ReadBool(kGlobal, "FtpBackup", false));
}

std::string ReadRestoreJob(const TMemIniFile& ini, TRestoreJobSpec& job) {
    constexpr const char* kRestore = "Restore";
    // Reset first, as for a backup job, so an early return leaves defaults.
    job = TRestoreJobSpec();
    if (!ini.LoadError().empty())
        return ini.LoadError();
    if (!ini.SectionExists(kRestore))
        return _("Section \"Restore\" is missing");
    job.Source = WithoutTrailingSlash(ini.ReadString(kRestore, "Source", ""));
    job.DestDir = WithoutTrailingSlash(ini.ReadString(kRestore, "DestDir", ""));
    job.ClearDest = ini.ReadBool(kRestore, "ClearDest", false);
    job.Overwrite = ini.ReadInteger(kRestore, "Overwrite", 0);
    job.UnCompress = ini.ReadInteger(kRestore, "UnCompress", 0);
    job.Password = ReadPassword(ini, kRestore);
    job.LogFile = ini.ReadInteger(kRestore, "LogFile", 1);
    job.LogName = ini.ReadString(kRestore, "LogName", "");
    job.Timespan = ini.ReadInteger(kRestore, "Timespan", 2);
    job.IgnoreDst = ini.ReadBool(kRestore, "IgnoreDst", true);
    job.EmptyDirs = ini.ReadBool(kRestore, "EmptyDirs", false);
    job.ZipArchive = ini.ReadInteger(kRestore, "ZipArchive", 0);
    // The checks run in this order, so bad zip settings are reported before bad folders or a bad
    // overwrite mode.
    if (job.ZipArchive < 0 || job.ZipArchive > 2)
        return _("Invalid zip archive settings");
    if (job.Source.empty() || job.Source[0] != '/')
        return _("Invalid source directory");
    if (job.DestDir.empty() || job.DestDir[0] != '/')
        return _("Invalid destination directory");
    if (job.Overwrite < 0 || job.Overwrite > 2)
        return _("Invalid overwrite mode");
    return {};
}

} // namespace tx
