/*
 * Maps a profile's backup settings to the keys of a backup job and back. WriteBackupJob opens the
 * job through the shared job helpers, writes section Global in three parts around a rewritten
 * section Mail, then the folder filter and the sources, and saves. Most Global keys are written as
 * constants the window does not offer. ReadBackupJob reads back only the Global keys the window
 * edits, then the mail section and the send mode.
 */
#include "mailvor/BackupJob.h"

#include "formats/FileUtils.h"
#include "formats/PasswordText.h"
#include "foundation/InitProg.h"
#include "mailvor/JobFileAccess.h"
#include "mailvor/JobSections.h"
#include "platform/Translation.h"

#include <algorithm>

namespace tx {

namespace {

using Internal::kGlobal;

// Written unchanged as the job's NoCompTypes value: comma-separated extensions without dots.
constexpr std::string_view kNoCompTypes =
    "7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,ods,"
    "odt,otp,ots,ott,pdf,png,pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx";
// ExcludedDirMasks puts these first and appends the masks of the option after a comma.
constexpr std::string_view kFixedDirMasks =
    "*cache*,log*,crash*,calendar-data,backup,datareporting";

// Boolean keys are stored as "1" or "0".
std::string Flag(bool value) {
    return value ? "1" : "0";
}

// The keys of section "Global" before section "Mail" is written.
Internal::TJobValues LeadingValues(const TBackupSettings& s, const TMailvorOptions& o,
                                   bool unattended) {
    // An empty note becomes the translated default title between '#' signs; ReadGlobal turns every
    // '#' into '"', so that default reads back in quotes.
    std::string note = s.TaskNote.empty() ? "#" + _("Thunderbird mail backup") + "#" : s.TaskNote;
    // Destination is the unattended run's backupdir when given, otherwise DestDir as entered, with
    // its placeholders and volume form unresolved.
    return {{"FtpBackup", "0"},
            {"Destination", unattended && !o.BuDir.empty() ? o.BuDir : s.DestDir},
            {"Note", note},
            {"DriveId", s.DriveId},
            {"SendMail", std::to_string(s.MailMode)}};
}

// The keys of section "Global" after section "Mail", up to "LogName".
Internal::TJobValues CopyValues(const TBackupSettings& s, const TMailvorOptions& o,
                                bool unattended) {
    // With encryption on, a CryptMode of 0 becomes 1: CryptMode 0 writes Encrypt=1, CryptMode 3
    // writes 3, and encryption off writes 0.
    int encrypt = s.EncryptFiles ? std::max(s.CryptMode, 1) : 0;
    // LogFile is LogKind plus one (short 0 writes 1, long 1 writes 2); an unattended run with a
    // logmode of 0 or more writes that value instead.
    int logFile = unattended && o.LogMode >= 0 ? o.LogMode : s.LogKind + 1;
    return {{"DeleteFile", "0"},
            {"DeleteDirs", "0"},
            {"Verify", "0"},
            {"UseVss", "0"},
            {"Compress", Flag(s.Compress)},
            {"CompressAsZip", "1"},
            {"NoCompTypes", std::string(kNoCompTypes)},
            {"Encrypt", std::to_string(encrypt)},
            // A fixed password that is empty is none: the engine then asks for one.
            {"FixPassword", Flag(s.FixPassword && !s.CryptPwd.empty())},
            {"Password", EncryptPasswordText(BuildTextKey(), s.CryptPwd)},
            {"LogFile", std::to_string(logFile)},
            {"LogName", o.LogDir + "%taskname%.log"}};
}

// The remaining keys of section "Global".
Internal::TJobValues TrailingValues(const TBackupSettings& s) {
    // Every key here is fixed except SyncMode, written as 1 for any non-zero mode, and
    // UseRecycler.
    return {{"Timespan", "2"},
            {"IgnoreDst", "1"},
            {"AllowJunctions", "0"},
            {"FollowJunctions", "0"},
            {"ScanDirectories", "0"},
            {"NoWriteCache", "0"},
            {"TimestampFile", "0"},
            {"SkipUnavailDir", "0"},
            {"DestMode", "0"},
            {"SyncMode", std::to_string(s.SyncMode ? 1 : 0)},
            {"UseRecycler", Flag(s.UseRecycler)},
            {"CopySummary", "0"},
            {"CopyPermissions", "0"},
            {"CreationTime", "1"},
            {"EmptyDirs", "1"},
            {"ClearDest", "0"},
            {"ArchBit", "0"},
            {"UseArch", "0"},
            {"OnlyArch", "0"},
            {"DirCount", "2"}};
}

// Keys missing from the file take the defaults given here.
void ReadGlobal(const TUnicodeIniFile& ini, TBackupSettings& s) {
    s.TaskNote = ini.ReadString(kGlobal, "Note", "");
    std::replace(s.TaskNote.begin(), s.TaskNote.end(), '#', '"');
    // A job without DriveId gets the pattern for the startup language.
    s.DriveId = ini.ReadString(kGlobal, "DriveId", DefaultDriveId(Startup().LangCode));
    s.BackupCount = ini.ReadInteger(kGlobal, "BackupCount", 1);
    s.Compress = ini.ReadBool(kGlobal, "Compress", true);
    s.CryptMode = ini.ReadInteger(kGlobal, "Encrypt", 0);
    // EncryptFiles and FixPassword depend on Encrypt, so a stored FixPassword=1 counts only while
    // Encrypt is above 0.
    s.EncryptFiles = s.CryptMode > 0;
    s.FixPassword = s.CryptMode > 0 && ini.ReadBool(kGlobal, "FixPassword", false);
    s.CryptPwd = DecryptPasswordText(BuildTextKey(), ini.ReadString(kGlobal, "Password", ""));
    int logFile = ini.ReadInteger(kGlobal, "LogFile", 1);
    // LogFile 1 or 2 gives LogKind 0 or 1; any other value, such as 0 or 5, falls back to short
    // (0).
    s.LogKind = logFile < 1 || logFile > 2 ? 0 : logFile - 1;
    s.SyncMode = ini.ReadInteger(kGlobal, "SyncMode", 0);
    // UseRecycler counts only while SyncMode is non-zero.
    s.UseRecycler = s.SyncMode != 0 && ini.ReadBool(kGlobal, "UseRecycler", false);
}

} // namespace

std::string DefaultDriveId(std::string_view langCode) {
    return langCode == "de" ? "Lw?" : "Drv?";
}

std::string ExcludedDirMasks(const TMailvorOptions& options) {
    std::string masks(kFixedDirMasks);
    // Without excluded folders the fixed list stands alone.
    if (!options.ExcludedDirs.empty())
        masks += "," + options.ExcludedDirs;
    return masks;
}

bool WriteBackupJob(const std::string& fileName, const TBackupSettings& settings,
                    const TMailvorOptions& options, bool unattended, TProfilePrompts& prompts) {
    // When no job comes back, the write ends with false before anything is written.
    std::optional<TUnicodeIniFile> job = Internal::OpenJob(fileName, prompts);
    if (!job)
        return false;
    TUnicodeIniFile& ini = *job;
    Internal::WriteJobIdentity(ini);
    Internal::WriteValues(ini, kGlobal, LeadingValues(settings, options, unattended));
    // Section Mail is erased and written whole, so keys it held before do not survive, while the
    // Global keys are written one by one.
    ini.EraseSection(Internal::kMail);
    WriteMailSection(ini, settings.MailData);
    Internal::WriteValues(ini, kGlobal, CopyValues(settings, options, unattended));
    Internal::WriteValues(ini, kGlobal, TrailingValues(settings));
    // The same mask string feeds both the folder filter and every source.
    std::string masks = ExcludedDirMasks(options);
    Internal::WriteDirFilter(ini, masks);
    Internal::WriteSources(ini, settings, masks);
    return Internal::SaveJob(ini, prompts);
}

bool ReadBackupJob(const std::string& fileName, TBackupSettings& settings) {
    if (!FileExists(fileName))
        return false;
    auto ini = TUnicodeIniFile::CreateForRead(fileName);
    ReadGlobal(ini, settings);
    settings.MailData = ReadMailSection(ini);
    // ReadSendMode takes the mail data just read, so it has to come after ReadMailSection.
    settings.MailMode = ReadSendMode(ini, settings.MailData);
    return true;
}

} // namespace tx
