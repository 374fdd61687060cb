/*
 * Builds the restore job's entries from TRestoreJobData and writes them to the job file. Most
 * entries are fixed values; the rest are taken from the profile's data.
 */
#include "mailvor/RestoreJob.h"

#include "formats/PasswordText.h"
#include "mailvor/JobFileAccess.h"
#include "mailvor/JobSections.h"

namespace tx {

namespace {

constexpr std::string_view kRestore = "Restore";

Internal::TJobValues RestoreValues(const TRestoreJobData& d) {
    // UnCompress writes the enum's number, so a zip copy gives "3". LogFile is LogKind plus one,
    // short giving 1 and long 2. The "%taskname%" in LogName is written as it stands, and with an
    // empty LogDir the name has no folder.
    return {{"Source", d.Source},
            {"DestDir", d.DestDir},
            {"Origin", "0"},
            {"Overwrite", "0"},
            {"RestoreMode", "0"},
            {"ClearDest", d.ClearDest ? "1" : "0"},
            {"LogFile", std::to_string(d.LogKind + 1)},
            {"LogName", d.LogDir + "%taskname%.log"},
            {"CreationTime", "1"},
            {"CopyPermissions", "0"},
            {"AllowJunctions", "0"},
            {"CopySummary", "0"},
            // Thunderbird's empty folders (mail folders, caches, add-ons) belong to the profile.
            {"EmptyDirs", "1"},
            {"UnCompress", std::to_string(d.UnCompress)},
            {"NoDecrypt", "0"},
            {"Password", EncryptPasswordText(BuildTextKey(), d.Password)},
            {"SecurityCopies", "0"},
            {"BakSecMode", "0"},
            {"BakDirs", "1"},
            {"BakFiles", "1"},
            {"BakPrefix", "~"},
            {"BakSuffix", "bak"},
            {"SyncSecMode", "0"},
            {"SyncDirs", "1"},
            {"SyncFiles", "1"},
            {"SyncPrefix", "_"},
            {"SyncSuffix", "sync"}};
}

} // namespace

bool WriteRestoreJob(const std::string& fileName, const TRestoreJobData& data,
                     TProfilePrompts& prompts) {
    // When the job cannot be opened, nothing is written.
    std::optional<TUnicodeIniFile> job = Internal::OpenJob(fileName, prompts);
    if (!job)
        return false;
    TUnicodeIniFile& ini = *job;
    ini.EraseSection(Internal::kGlobal);
    Internal::WriteJobIdentity(ini);
    Internal::WriteValues(ini, kRestore, RestoreValues(data));
    // The job keeps entries from earlier writes, so a DirPrefix left there is removed explicitly.
    ini.DeleteKey(kRestore, "DirPrefix");
    Internal::WriteValues(
        ini, kRestore,
        {{"DriveId", data.DriveId}, {"Timespan", "2"}, {"IgnoreDst", "1"}, {"FtpBackup", "0"}});
    return Internal::SaveJob(ini, prompts);
}

} // namespace tx
