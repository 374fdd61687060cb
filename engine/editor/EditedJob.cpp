/*
 * Maps a job file held in memory to TEditedJob and back. ReadEditedJob reads the Global and Mail
 * sections, the DirFilter masks and each numbered DirNNN section, recording in Origin the number
 * each source came from. WriteEditedJob writes them back into the same file, first saving every
 * old DirNNN section so that a source moved to another number keeps the keys the editor does not
 * handle, and removing sections and numbered keys left over from longer lists. CheckEditedJob runs
 * the engine's own reader over a written file; ParseSizeText and SizeText convert sizes to and
 * from typed text.
 */
#include "engine/editor/EditedJob.h"

#include "engine/JobSpec.h"
#include "formats/PasswordText.h"
#include "formats/SafeFormat.h"
#include "foundation/MemIniFile.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tx {

namespace {

constexpr const char* kGlobal = "Global";
constexpr const char* kMail = "Mail";
constexpr const char* kMasks = "DirFilter";
constexpr int kMaxItems = 1000; // as many numbered sections and keys as the engine reads

// Three-digit zero-padded numbers: prefix "Dir" and index 7 give "Dir007"; Count keeps indices
// below 1000, so three digits always suffice.
std::string Numbered(const char* prefix, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d", prefix, index);
    return name;
}

std::string Replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Only a pair of quotes around the whole text is removed; a text that is one quote character stays
// as it is.
std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// A missing or negative count gives 0 and a larger one is capped at kMaxItems, so a damaged count
// cannot make the loops run long.
int Count(const TMemIniFile& ini, const char* section, const char* key) {
    return std::clamp(ini.ReadInteger(section, key, 0), 0, kMaxItems);
}

TEditedSource ReadSource(const TMemIniFile& ini, const std::string& section) {
    TEditedSource s;
    s.Enabled = ini.ReadBool(section, "Enabled", true);
    s.Source = ini.ReadString(section, "Source", "");
    s.Volume = ini.ReadString(section, "Volume", "");
    s.Regular = ini.ReadBool(section, "Regular", false);
    s.FilterMode = std::clamp(ini.ReadInteger(section, "FilterMode", 0), 0, 2);
    s.Filter = ini.ReadString(section, "Filter", "");
    // Any nonzero value reads as 1, so BackupMode is always 0 or 1.
    s.BackupMode = ini.ReadInteger(section, "BackupMode", 0) == 0 ? 0 : 1;
    s.Include = ini.ReadString(section, "Include", "");
    s.Exclude = ini.ReadString(section, "Exclude", "");
    std::string dirFilter = ini.ReadString(section, "DirFilter", "");
    // "#*.tmp" reads as the regular expression "*.tmp"; "##abc" reads as the mask list "#abc", the
    // writer having doubled its leading "#"; a lone "#" is an empty mask list.
    s.DirRegular = dirFilter.size() >= 2 && dirFilter[0] == '#' && dirFilter[1] != '#';
    s.DirFilter = !dirFilter.empty() && dirFilter[0] == '#' ? dirFilter.substr(1) : dirFilter;
    s.IncludeDirs = ini.ReadBool(section, "IncludeDirs", false);
    for (int i = 0, n = Count(ini, section.c_str(), "SubCount"); i < n; ++i) {
        std::string sub = Unquoted(ini.ReadString(section, Numbered("SubDir", i), ""));
        if (!sub.empty())
            s.SubDirs.push_back(sub);
    }
    return s;
}

void ReadGlobal(const TMemIniFile& ini, TEditedJob& job) {
    // A default engine spec supplies the defaults, so a key missing from the file shows what the
    // engine would use.
    const TBackupJobSpec defaults;
    job.Destination = ini.ReadString(kGlobal, "Destination", "");
    // Quotes in the note are stored as "#" in the file; WriteGlobal does the reverse.
    job.Note = Replaced(ini.ReadString(kGlobal, "Note", ""), '#', '"');
    job.DriveId = ini.ReadString(kGlobal, "DriveId", defaults.DriveId);
    job.DestMode = ini.ReadInteger(kGlobal, "DestMode", defaults.DestMode);
    job.Compress = ini.ReadBool(kGlobal, "Compress", defaults.Compress);
    job.CompressAsZip = ini.ReadBool(kGlobal, "CompressAsZip", defaults.CompressAsZip);
    job.NoCompTypes = ini.ReadString(kGlobal, "NoCompTypes", "");
    // Encrypt is kept in 0 to 3; the editor shows 0 as encryption off and 1 to 3 as its choices.
    job.Encrypt = std::clamp(ini.ReadInteger(kGlobal, "Encrypt", defaults.Encrypt), 0, 3);
    job.FixPassword = ini.ReadBool(kGlobal, "FixPassword", defaults.FixPassword);
    // The stored password is decrypted with the key from BuildTextKey; WriteGlobal encrypts with
    // the same key.
    job.Password = DecryptPasswordText(BuildTextKey(), ini.ReadString(kGlobal, "Password", ""));
    job.LogFile = ini.ReadInteger(kGlobal, "LogFile", defaults.LogFile);
    job.LogName = ini.ReadString(kGlobal, "LogName", defaults.LogName);
    job.Timespan = ini.ReadInteger(kGlobal, "Timespan", defaults.Timespan);
    job.IgnoreDst = ini.ReadBool(kGlobal, "IgnoreDst", defaults.IgnoreDst);
    // SyncMode is an integer key; any nonzero value means on.
    job.SyncMode = ini.ReadInteger(kGlobal, "SyncMode", 0) != 0;
    job.UseRecycler = ini.ReadBool(kGlobal, "UseRecycler", defaults.UseRecycler);
    job.EmptyDirs = ini.ReadBool(kGlobal, "EmptyDirs", defaults.EmptyDirs);
    job.ZipArchive = ini.ReadInteger(kGlobal, "ZipArchive", defaults.ZipArchive);
    job.ZipName = ini.ReadString(kGlobal, "ZipName", defaults.ZipName);
    job.ZipSplitSize = ini.ReadInt64(kGlobal, "ZipSplitSize", defaults.ZipSplitSize);
    job.ZipEncryptNames = ini.ReadBool(kGlobal, "ZipEncryptNames", defaults.ZipEncryptNames);
    job.SendMail = std::clamp(ini.ReadInteger(kGlobal, "SendMail", 0), 0, 2);
}

void ReadMail(const TMemIniFile& ini, TEditedJob& job) {
    job.AttachLog = std::clamp(ini.ReadInteger(kMail, "AttachLog", 0), 0, 2);
    // A boolean SendLog set while AttachLog is 0 becomes AttachLog 1; WriteMail then deletes
    // SendLog so it cannot count twice.
    if (job.AttachLog == 0 && ini.ReadBool(kMail, "SendLog", false))
        job.AttachLog = 1;
    job.AsZip = std::clamp(ini.ReadInteger(kMail, "AsZip", 0), 0, 2);
}

void WriteGlobal(const TEditedJob& job, TMemIniFile& ini) {
    ini.WriteString(kGlobal, "Destination", job.Destination);
    ini.WriteString(kGlobal, "Note", Replaced(job.Note, '"', '#'));
    ini.WriteString(kGlobal, "DriveId", job.DriveId);
    ini.WriteInteger(kGlobal, "SendMail", job.SendMail);
    ini.WriteBool(kGlobal, "Compress", job.Compress);
    ini.WriteBool(kGlobal, "CompressAsZip", job.CompressAsZip);
    ini.WriteString(kGlobal, "NoCompTypes", job.NoCompTypes);
    ini.WriteInteger(kGlobal, "Encrypt", job.Encrypt);
    // A fixed password that is empty is none: the engine then asks for one.
    ini.WriteBool(kGlobal, "FixPassword",
                  job.Encrypt > 0 && job.FixPassword && !job.Password.empty());
    // The password key is written only when the password was changed, so an unchanged one stays
    // exactly as stored.
    if (job.PasswordChanged)
        ini.WriteString(kGlobal, "Password", EncryptPasswordText(BuildTextKey(), job.Password));
    ini.WriteInteger(kGlobal, "LogFile", job.LogFile);
    ini.WriteString(kGlobal, "LogName", job.LogName);
    ini.WriteInteger(kGlobal, "Timespan", job.Timespan);
    ini.WriteBool(kGlobal, "IgnoreDst", job.IgnoreDst);
    ini.WriteInteger(kGlobal, "DestMode", job.DestMode);
    ini.WriteInteger(kGlobal, "SyncMode", job.SyncMode ? 1 : 0);
    // The recycler is written as on only together with sync mode.
    ini.WriteBool(kGlobal, "UseRecycler", job.SyncMode && job.UseRecycler);
    ini.WriteBool(kGlobal, "EmptyDirs", job.EmptyDirs);
    ini.WriteInteger(kGlobal, "DirCount", static_cast<int>(job.Sources.size()));
    ini.WriteInteger(kGlobal, "ZipArchive", job.ZipArchive);
    ini.WriteString(kGlobal, "ZipName", job.ZipName);
    ini.WriteInt64(kGlobal, "ZipSplitSize", job.ZipSplitSize);
    ini.WriteBool(kGlobal, "ZipEncryptNames", job.ZipEncryptNames);
}

// The mail switches; a job without mail settings gets a section "Mail" only for a switch
// that is on.
void WriteMail(const TEditedJob& job, TMemIniFile& ini) {
    if (!ini.SectionExists(kMail) && job.AttachLog == 0 && job.AsZip == 0)
        return;
    ini.WriteInteger(kMail, "AttachLog", job.AttachLog);
    ini.WriteInteger(kMail, "AsZip", job.AsZip);
    ini.DeleteKey(kMail, "SendLog");
}

// Writes 'items' as prefixNNN keys with their number in 'countKey'; the keys beyond it
// that an older, longer list left go.
void WriteNumbered(TMemIniFile& ini, const std::string& section, const char* prefix,
                   const char* countKey, const std::vector<std::string>& items) {
    // The old count is read before writing so the surplus keys can go: three old masks and one new
    // one write Mask000 and delete Mask001 and Mask002.
    int old = Count(ini, section.c_str(), countKey);
    int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i)
        ini.WriteString(section, Numbered(prefix, i), items[i]);
    for (int i = n; i < old; ++i)
        ini.DeleteKey(section, Numbered(prefix, i));
    ini.WriteInteger(section, countKey, n);
}

void WriteSourceKeys(const TEditedSource& s, TMemIniFile& ini, const std::string& section) {
    ini.WriteBool(section, "Enabled", s.Enabled);
    ini.WriteString(section, "Source", s.Source);
    ini.WriteString(section, "Volume", s.Volume);
    ini.WriteBool(section, "Regular", s.Regular);
    ini.WriteInteger(section, "FilterMode", s.FilterMode);
    ini.WriteString(section, "Filter", s.Filter);
    ini.WriteInteger(section, "BackupMode", s.BackupMode);
    ini.WriteString(section, "Include", s.Include);
    ini.WriteString(section, "Exclude", s.Exclude);
    // One leading "#" marks a regular expression; a mask list that begins with "#" gets a
    // second one, which the reader drops.
    bool marked = s.DirRegular || (!s.DirFilter.empty() && s.DirFilter[0] == '#');
    ini.WriteString(section, "DirFilter", (marked ? "#" : "") + s.DirFilter);
    ini.WriteBool(section, "IncludeDirs", s.IncludeDirs);
    WriteNumbered(ini, section, "SubDir", "SubCount", s.SubDirs);
}

} // namespace

TEditedJob ReadEditedJob(const TMemIniFile& ini) {
    TEditedJob job;
    ReadGlobal(ini, job);
    ReadMail(ini, job);
    // Each MaskNNN value may hold several comma-separated masks; all go into one flat list, which
    // WriteEditedJob writes back one mask per key.
    for (int i = 0, n = Count(ini, kMasks, "Count"); i < n; ++i) {
        // An empty mask leaves nothing out; the list drops it as the engine does.
        std::vector<std::string> mask =
            SplitList(ini.ReadString(kMasks, Numbered("Mask", i), ""), ',');
        job.GlobalMasks.insert(job.GlobalMasks.end(), mask.begin(), mask.end());
    }
    for (int i = 0, n = Count(ini, kGlobal, "DirCount"); i < n; ++i) {
        // A missing DirNNN section is skipped, so the list can be shorter than DirCount and Origin
        // keeps the real section number.
        if (ini.SectionExists(Numbered("Dir", i))) {
            job.Sources.push_back(ReadSource(ini, Numbered("Dir", i)));
            job.Sources.back().Origin = i;
        }
    }
    return job;
}

void WriteEditedJob(const TEditedJob& job, TMemIniFile& ini) {
    // The old sections are copied before anything is written, since writing one source can
    // overwrite the section another source came from.
    int oldCount = Count(ini, kGlobal, "DirCount");
    std::vector<TIniValues> old;
    for (int i = 0; i < oldCount; ++i)
        old.push_back(ini.ReadSectionValues(Numbered("Dir", i)));
    WriteGlobal(job, ini);
    WriteMail(job, ini);
    WriteNumbered(ini, kMasks, "Mask", "Count", job.GlobalMasks);
    for (size_t i = 0; i < job.Sources.size(); ++i) {
        const TEditedSource& s = job.Sources[i];
        const std::string section = Numbered("Dir", static_cast<int>(i));
        // A source keeps the keys the editor does not own when it moves to another place.
        if (s.Origin != static_cast<int>(i)) {
            ini.EraseSection(section);
            if (s.Origin >= 0 && s.Origin < oldCount)
                for (const auto& [key, value] : old[s.Origin])
                    ini.WriteString(section, key, value);
        }
        WriteSourceKeys(s, ini, section);
    }
    // Sections numbered at or beyond the new count are erased.
    for (int i = static_cast<int>(job.Sources.size()); i < oldCount; ++i)
        ini.EraseSection(Numbered("Dir", i));
}

std::string CheckEditedJob(const TMemIniFile& ini) {
    // The file is read as the engine reads it; the engine's refusal message is returned before the
    // check for empty type lists.
    TBackupJobSpec shown;
    if (std::string why = ReadBackupJob(ini, shown); !why.empty())
        return why;
    for (const TSourceSpec& source : shown.Sources)
        if (source.BackupMode == 0 && source.IncludeTypes.empty())
            return SafeFormat(_("No file types to back up in \"%s\""), {source.Source});
    return {};
}

int64_t ParseSizeText(const std::string& text) {
    size_t pos = 0;
    int64_t value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        // The value must stay at most (INT64_MAX - 9) / 10 before each digit, so value * 10 + 9
        // still fits.
        if (value > (INT64_MAX - 9) / 10)
            return -1;
        value = value * 10 + (text[pos] - '0');
    }
    if (pos == 0)
        return -1;
    std::string unit = text.substr(pos);
    unit.erase(std::remove(unit.begin(), unit.end(), ' '), unit.end());
    const std::string units = "KMG";
    // shift is the unit's position in "KMG": K 0, M 1, G 2; any other letter gives npos and is
    // refused.
    size_t shift = unit.empty() ? 0 : units.find(std::toupper(static_cast<unsigned char>(unit[0])));
    // Allowed are no unit, one letter, or the letter followed by B; spaces after the digits were
    // dropped, so "10 MB" gives 10 << 20 = 10485760.
    if (shift == std::string::npos || unit.size() > 2 ||
        (unit.size() == 2 && std::toupper(static_cast<unsigned char>(unit[1])) != 'B'))
        return -1;
    // bits is 10, 20 or 30 for K, M or G.
    int bits = unit.empty() ? 0 : 10 * static_cast<int>(shift + 1);
    // A value whose shift would overflow is refused.
    if (bits > 0 && value > (INT64_MAX >> bits))
        return -1;
    return value << bits;
}

std::string SizeText(int64_t bytes) {
    const char* units[] = {"", "K", "M", "G"};
    int unit = 0;
    // Divides by 1024 while it divides evenly, up to G: 3145728 gives "3M", 1536 stays "1536", and
    // 0 stays "0".
    while (unit < 3 && bytes != 0 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + units[unit];
}

} // namespace tx
