#pragma once
// The start-up that every program runs before its main window exists: the suite's
// configuration file, the language and the message catalogs.
//
// The start-up values are written only while the program starts, on its one thread,
// and read afterwards without locks.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

// The suite's settings folder below the roaming application-data folder.
inline constexpr std::string_view kSuiteFolder = "Tresorix6/";
// The configuration file that all programs of the suite share.
inline constexpr std::string_view kCfgName = "Tresorix.cfg";

struct TStartupValues {
    std::string ProgramDir;             // folder of the running executable, with trailing "/"
    std::string ProgramName;            // the program's built-in name ("Mailvor")
    std::vector<std::string> Arguments; // the command line without the program itself
    std::string SettingsSubfolder;      // the relative settings path given to InitProgram, or ""
    std::string CfgFile;                // full path of the configuration file
    std::string LangCode;               // two-letter language code
    std::string LocaleDir;              // folder of the message catalogs
    // Set while the main window is created:
    std::string SettingsDir;  // folder of the program's INI file and the engine's INI file
    std::string EngineIni;    // SettingsDir + "Tresorix.ini"
    std::string EngineLogDir; // the engine's log folder; empty when not read
    std::string JobDir;       // folder of the engine's job files
};

// The values of this process.
TStartupValues& StartupValues();
inline const TStartupValues& Startup() {
    return StartupValues();
}

struct TInitParams {
    std::string ProgramName;            // built-in name, names the catalog domain too
    std::vector<std::string> Arguments; // the command line without the program itself
    std::string SettingsPath;           // the suite folder: relative to the roaming
                                        // application-data folder, or absolute
    std::string CfgName{kCfgName};      // empty: the program name with ".cfg"
    std::vector<std::string> Catalogs;  // catalog domains besides the program's own
    std::string ProgramDir;             // empty: the folder of the running executable
};

// Sets the start-up values, chooses the language (options "lang", "ini" and "portable",
// then "LangID" of the configuration file, then the system's language) and loads the
// message catalogs of that language from <program folder>/../share/locale.
void InitProgram(const TInitParams& params);

// The settings path as the registry would give it: always 'defaultPath' on this system.
std::string GetSettingsPath(const std::string& defaultPath);

// The language of the user's environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as one of
// the codes the suite knows; "en" when none of them gives one.
std::string SystemLanguage();

// True for the two-letter codes of the languages the suite knows.
bool IsKnownLanguage(std::string_view code);

namespace Internal {
// The configuration file after the "ini" location of the command line (see InitProgram).
std::string CfgFileForLocation(const std::string& cfgFile, const std::string& location,
                               bool portable, const std::string& programDir);
} // namespace Internal

} // namespace tx
