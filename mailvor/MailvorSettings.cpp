/*
 * Reads and writes the Config section. Read uses the current field values as the defaults for
 * missing keys and clamps or resets values that are out of range.
 */
#include "mailvor/MailvorSettings.h"

#include <algorithm>
#include <limits>

namespace tx {

namespace {

constexpr const char* kConfig = "Config";
constexpr int kStatusChoices = 5;

// The number, or none when the key is missing or holds no number.
std::optional<int> ReadOptionalInt(const TMemIniFile& ini, const char* ident) {
    // INT_MIN marks a key that is missing or holds no number, so a stored INT_MIN also reads as
    // none.
    constexpr int kNone = std::numeric_limits<int>::min();
    int value = ini.ReadInteger(kConfig, ident, kNone);
    return value == kNone ? std::nullopt : std::optional<int>(value);
}

} // namespace

void TMailvorSettings::Read(const TMemIniFile& ini) {
    Top = ReadOptionalInt(ini, "Top");
    Left = ReadOptionalInt(ini, "Left");
    BackupDirectory = ini.ReadString(kConfig, "BackupDirectory", BackupDirectory);
    MailProfile = ini.ReadString(kConfig, "MailProfile", MailProfile);
    BackupCalendar = ini.ReadBool(kConfig, "BackupCalendar", BackupCalendar);
    // Example: a WaitTime of 0 reads as 1, and 150 reads as 99.
    WaitTime = std::clamp(ini.ReadInteger(kConfig, "WaitTime", WaitTime), 1, 99);
    StatusWindow = ini.ReadInteger(kConfig, "StatusWindow", StatusWindow);
    // A StatusWindow outside 0 to 4 is reset to 1, not clamped.
    if (StatusWindow < 0 || StatusWindow >= kStatusChoices)
        StatusWindow = 1;
    ExcludedFiles = ini.ReadString(kConfig, "ExcludedFiles", ExcludedFiles);
    ExcludedTypes = ini.ReadString(kConfig, "ExcludedTypes", ExcludedTypes);
}

void TMailvorSettings::Write(TMemIniFile& ini) const {
    // The position is written only when both coordinates are known; otherwise neither key is
    // written.
    if (Top && Left) {
        ini.WriteInteger(kConfig, "Top", *Top);
        ini.WriteInteger(kConfig, "Left", *Left);
    }
    ini.WriteString(kConfig, "BackupDirectory", BackupDirectory);
    ini.WriteString(kConfig, "MailProfile", MailProfile);
    ini.WriteBool(kConfig, "BackupCalendar", BackupCalendar);
    ini.WriteInteger(kConfig, "WaitTime", WaitTime);
    ini.WriteInteger(kConfig, "StatusWindow", StatusWindow);
    ini.WriteString(kConfig, "ExcludedFiles", ExcludedFiles);
    ini.WriteString(kConfig, "ExcludedTypes", ExcludedTypes);
}

} // namespace tx
