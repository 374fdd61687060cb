#pragma once
// The settings Mailvor keeps in section "Config" of its own INI file.

#include "foundation/MemIniFile.h"

#include <optional>
#include <string>

namespace tx {

inline constexpr const char* kDefaultExcludedFiles = "parent.lock,global-messages-db.sqlite";
inline constexpr const char* kDefaultExcludedTypes = "SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK";

struct TMailvorSettings {
    std::optional<int> Top, Left; // window position; none: where the desktop puts it
    std::string BackupDirectory;
    std::string MailProfile;
    bool BackupCalendar = true;
    int WaitTime = 5;     // seconds, 1 to 99
    int StatusWindow = 1; // index of the status-window choice, 0 to 4
    std::string ExcludedFiles = kDefaultExcludedFiles;
    std::string ExcludedTypes = kDefaultExcludedTypes;

    // Missing keys keep the defaults; values out of range are brought into it.
    void Read(const TMemIniFile& ini);
    void Write(TMemIniFile& ini) const;
};

} // namespace tx
