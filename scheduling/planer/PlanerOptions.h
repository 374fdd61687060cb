#pragma once
// TxPlaner's command line and the session it runs in.

#include <optional>
#include <string>
#include <vector>

namespace tx {

struct TPlanerOptions {
    std::optional<std::string> Ini; // the settings file named by "ini"
    int Wait = 5;                   // "delay": seconds an information box stays open
    bool IntAct = false;            // "interactive"
    bool UseDarkMode = false;       // "dark"
    std::string OtherOptions;       // options for the engine, " /x" each
    std::string SchedName;          // the last plain argument
};

// Reads the arguments. The start-up's own "lang" and "portable" are the program's, not
// the engine's, and are left out of OtherOptions.
TPlanerOptions ParsePlanerOptions(const std::vector<std::string>& arguments);

// The engine options of runs without options of their own: " /hide /logmode:1", and the
// settings file when the command line named one.
std::string DefaultOptions(const TPlanerOptions& options, const std::string& iniName);

// A session without a person: no display to show a window on and no terminal.
bool IsBatchSession();

// The day a test names in TXPLANER_TEST_TODAY ("YYYY-MM-DD") instead of today; only the
// program's start-up reads it. False when the variable is unset or not a date.
bool TestToday(int& year, int& month, int& day);

} // namespace tx
