#pragma once
// The sections of a backup job besides "Global": the mail settings, the folder masks and
// the two sources (the profile and its calendar data).

#include "foundation/IniFileUtils.h"
#include "mail/MailJobSection.h"
#include "mailvor/BackupSettings.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tx::Internal {

inline constexpr std::string_view kGlobal = "Global";
inline constexpr std::string_view kMail = kMailSection;

// Keys and values in the order they are written.
using TJobValues = std::vector<std::pair<std::string, std::string>>;

void WriteValues(TMemIniFile& ini, std::string_view section, const TJobValues& values);

// Section "DirFilter": one key MaskNNN per item of the "," separated masks, then "Count".
void WriteDirFilter(TMemIniFile& ini, const std::string& masks);
// Sections "Dir000" (the profile folder) and "Dir001" (its calendar data).
void WriteSources(TMemIniFile& ini, const TBackupSettings& settings, const std::string& masks);

// Three digits with leading zeros: the numbering of sections and keys of a job.
std::string JobNumber(int n);

} // namespace tx::Internal
