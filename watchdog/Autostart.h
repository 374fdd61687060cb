#pragma once
// Starting the watchdog at logon: a freedesktop launcher in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) that runs the program with
// "/hide /force".

#include <string>

namespace tx {

std::string AutostartFile();
bool AutostartExists();
// Writes the launcher for 'program' (replacing one there); 0 or errno.
int WriteAutostart(const std::string& program, const std::string& description);
// 0 or errno (0 when there was none).
int RemoveAutostart();

} // namespace tx
