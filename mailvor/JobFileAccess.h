#pragma once
// Opening and saving the job files, with the one message for a job that cannot be saved.

#include "foundation/IniFileUtils.h"

#include <optional>
#include <string>

namespace tx {

class TProfilePrompts;

namespace Internal {

// The job opened for writing, keeping its entries; nothing, after showing the save error,
// when it exists but cannot be read (writing it would lose the entries it holds).
std::optional<TUnicodeIniFile> OpenJob(const std::string& fileName, TProfilePrompts& prompts);

// Writes "Program" and "Version" into section "Unicode".
void WriteJobIdentity(TUnicodeIniFile& ini);

// Saves the job; false after showing the save error.
bool SaveJob(TUnicodeIniFile& ini, TProfilePrompts& prompts);

} // namespace Internal
} // namespace tx
