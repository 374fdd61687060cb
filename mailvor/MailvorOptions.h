#pragma once
// Mailvor's command line: the options it reads and the profile key given as its first
// plain argument.

#include "foundation/SettingsFolders.h"

#include <string>
#include <vector>

namespace tx {

struct TMailvorOptions {
    std::string MailProfile;   // the first plain argument; empty when none was given
    TSettingsOptions Settings; // "ini" and "taskdir"
    bool Dark = false;         // "dark": the dark look whatever the settings say
};

// Reads the arguments (without the program itself). No two of these keywords begin
// alike, so an abbreviation names one of them at most.
TMailvorOptions ParseMailvorOptions(const std::vector<std::string>& arguments);

} // namespace tx
