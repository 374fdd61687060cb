#pragma once
// The engine's own settings: its INI file (Tresorix.ini in the suite's settings folder,
// or the "ini" option), the folder of job files ("JobDir") and of logs ("ProtDir").

#include <string>

namespace tx {

struct TEngineSettings {
    std::string IniFile;
    std::string JobDir;
    std::string LogDir;
};

TEngineSettings LoadEngineSettings(const std::string& iniOption);

// The job file named on the command line: as given, else in the job folder.
// Empty when neither exists.
std::string LocateJobFile(const std::string& name, const TEngineSettings& settings);

} // namespace tx
