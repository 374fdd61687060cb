#pragma once
// The watchdog's settings file TxWatchdog.ini: the window's values in "Config" and one
// section per monitor task ("Monitor00" ...) with its pending files, at most 25 tasks.

#include "foundation/MemIniFile.h"

#include <string>
#include <vector>

namespace tx {

inline constexpr size_t kMaxMonitorTasks = 25;
inline constexpr int kDefaultInterval = 1800;

struct TWatchdogConfig {
    int Top = -1, Left = -1, Height = 0, Width = 0; // 0 and -1: the design values
    std::string JobDir;
    int Interval = kDefaultInterval;
    bool SysTray = false;
    bool WriteLog = false;
};

struct TSavedTask {
    std::string BackupTask;
    std::string Directory;
    int RetainBak = 0;
    bool Enabled = true;
    std::vector<std::string> Files;
};

TWatchdogConfig ReadWatchdogConfig(const TMemIniFile& ini, const std::string& defaultJobDir);
// The saved tasks whose job file still exists.
std::vector<TSavedTask> ReadSavedTasks(const TMemIniFile& ini);
// Replaces the file's content ("Global" only names the program and its version).
void WriteWatchdogSettings(TMemIniFile& ini, const TWatchdogConfig& config,
                           const std::vector<TSavedTask>& tasks);

// What the engine's settings give the watchdog.
struct TEngineDefaults {
    std::string DriveId;
    std::string NoCompress; // with the built-in list appended
    std::string LogDir;     // the settings folder when empty
};
TEngineDefaults ReadEngineDefaults(const TMemIniFile& engineIni, const std::string& settingsDir,
                                   bool german);

} // namespace tx
