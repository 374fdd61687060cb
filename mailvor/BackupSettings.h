#pragma once
// The backup settings of one profile as the main window holds them; the backup job
// stores them and gives them back.

#include "mail/MailData.h"
#include "mailvor/MailvorSettings.h"

#include <string>
#include <string_view>

namespace tx {

// The drive-folder pattern of new jobs: "Lw?" for German, else "Drv?".
std::string DefaultDriveId(std::string_view langCode);

struct TBackupSettings {
    std::string MailProfile; // the profile key
    std::string MailDir;     // the profile folder
    std::string DestDir;     // "Backup directory" as entered (placeholders, volume form)
    std::string RealDir;     // DestDir with the volume form resolved
    std::string TaskNote;
    std::string DriveId = "Drv?";
    int BackupCount = 1;       // counter of the cyclic placeholders
    bool Compress = true;      // "No compression" unchecked
    bool EncryptFiles = false; // "Encrypt files" checked
    int CryptMode = 0;         // the job's encryption mode; 0 none yet
    bool FixPassword = false;  // "Use fixed password"
    std::string CryptPwd;      // the fixed password as cipher bytes (Windows-1252)
    int LogKind = 0;           // 0 short, 1 long
    int SyncMode = 0;
    bool UseRecycler = false;
    TMailMode MailMode = mmNone; // when the engine mails its report
    TMailData MailData;
    std::string ExcludedFiles = kDefaultExcludedFiles; // "," separated file masks
    std::string ExcludedTypes = kDefaultExcludedTypes; // "," separated extensions
    bool BackupCalendar = true;                        // "Include calendar data"
};

} // namespace tx
