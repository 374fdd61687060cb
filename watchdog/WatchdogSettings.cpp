/*
 * Converts between the watchdog's ini content and plain structs. ReadWatchdogConfig and
 * ReadSavedTasks load "Config" and the numbered monitor sections, WriteWatchdogSettings erases and
 * rewrites them, and ReadEngineDefaults takes the drive id, compression exclusions and log folder
 * from the engine's own ini. Section and key names come from NumberedKey, so reader and writer
 * must use the same widths to find each other's entries.
 */
#include "watchdog/WatchdogSettings.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "watchdog/JobCheck.h"

#include <algorithm>

namespace tx {

namespace {

constexpr const char* kConfig = "Config";

std::string MonitorSection(size_t index) {
    return NumberedKey("Monitor", index, 2);
}

std::string FileKey(size_t index) {
    return NumberedKey("File", index, 3);
}

} // namespace

TWatchdogConfig ReadWatchdogConfig(const TMemIniFile& ini, const std::string& defaultJobDir) {
    TWatchdogConfig config;
    // Top and Left default to -1 and Height and Width to 0; ReadSettings in the main window moves
    // or resizes only when these are at least 0 or above 0.
    config.Top = ini.ReadInteger(kConfig, "Top", -1);
    config.Left = ini.ReadInteger(kConfig, "Left", -1);
    config.Height = ini.ReadInteger(kConfig, "Height", 0);
    config.Width = ini.ReadInteger(kConfig, "Width", 0);
    config.JobDir = ini.ReadString(kConfig, "JobDir", defaultJobDir);
    config.Interval = ini.ReadInteger(kConfig, "Interval", kDefaultInterval);
    config.SysTray = ini.ReadBool(kConfig, "SysTray", false);
    config.WriteLog = ini.ReadBool(kConfig, "WriteLog", false);
    return config;
}

std::vector<TSavedTask> ReadSavedTasks(const TMemIniFile& ini) {
    std::vector<TSavedTask> tasks;
    // A negative Count becomes 0 and anything above kMaxMonitorTasks is cut to it; for example
    // Count=40 reads only the sections for indices 0 to 24.
    const size_t count = std::min<size_t>(
        static_cast<size_t>(std::max(ini.ReadInteger(kConfig, "Count", 0), 0)), kMaxMonitorTasks);
    for (size_t i = 0; i < count; ++i) {
        const std::string section = MonitorSection(i);
        TSavedTask task{.BackupTask = ini.ReadString(section, "BackupTask", ""),
                        .Directory = ini.ReadString(section, "Directory", ""),
                        .RetainBak = std::clamp(ini.ReadInteger(section, "RetainBak", 0), 0, 3),
                        .Enabled = ini.ReadBool(section, "Enabled", true)};
        // A task whose job file is gone is dropped with its pending files, so the next save leaves
        // out its section and later tasks move down one index.
        if (task.BackupTask.empty() || !FileExists(task.BackupTask))
            continue;
        // A missing or negative per-task Count reads no files; empty entries are skipped so gaps
        // in the numbering never become empty file names.
        const int files = ini.ReadInteger(section, "Count", 0);
        for (int n = 0; n < files; ++n)
            if (std::string file = ini.ReadString(section, FileKey(static_cast<size_t>(n)), "");
                !file.empty())
                task.Files.push_back(std::move(file));
        tasks.push_back(std::move(task));
    }
    return tasks;
}

void WriteWatchdogSettings(TMemIniFile& ini, const TWatchdogConfig& config,
                           const std::vector<TSavedTask>& tasks) {
    // Every section but "Unicode" is erased first, so sections of removed or dropped tasks do not
    // survive the rewrite.
    for (const std::string& section : ini.ReadSections())
        if (section != "Unicode")
            ini.EraseSection(section);
    ini.WriteInteger(kConfig, "Top", config.Top);
    ini.WriteInteger(kConfig, "Left", config.Left);
    ini.WriteInteger(kConfig, "Height", config.Height);
    ini.WriteInteger(kConfig, "Width", config.Width);
    ini.WriteString(kConfig, "JobDir", config.JobDir);
    ini.WriteInteger(kConfig, "Interval", config.Interval);
    ini.WriteBool(kConfig, "SysTray", config.SysTray);
    ini.WriteBool(kConfig, "WriteLog", config.WriteLog);
    // The same cap as the reader: tasks beyond kMaxMonitorTasks are not written.
    const size_t count = std::min(tasks.size(), kMaxMonitorTasks);
    ini.WriteInteger(kConfig, "Count", static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        const TSavedTask& task = tasks[i];
        const std::string section = MonitorSection(i);
        ini.WriteString(section, "BackupTask", task.BackupTask);
        ini.WriteString(section, "Directory", task.Directory);
        ini.WriteInteger(section, "RetainBak", task.RetainBak);
        ini.WriteBool(section, "Enabled", task.Enabled);
        ini.WriteInteger(section, "Count", static_cast<int>(task.Files.size()));
        for (size_t n = 0; n < task.Files.size(); ++n)
            ini.WriteString(section, FileKey(n), task.Files[n]);
    }
}

TEngineDefaults ReadEngineDefaults(const TMemIniFile& engineIni, const std::string& settingsDir,
                                   bool german) {
    TEngineDefaults defaults;
    defaults.DriveId = engineIni.ReadString(kConfig, "DriveId", german ? "Lw?" : "Drv?");
    const std::string own = engineIni.ReadString(kConfig, "NoCompress", "");
    // The engine's own list comes first, joined to the built-in list by a comma; with no own list
    // only the built-in one is used.
    defaults.NoCompress = own.empty() ? BuiltInNoCompress() : own + "," + BuiltInNoCompress();
    defaults.LogDir = engineIni.ReadString(kConfig, "ProtDir", "");
    // An empty ProtDir falls back to the settings folder; either way a trailing delimiter is added
    // so a file name can be appended directly.
    if (defaults.LogDir.empty())
        defaults.LogDir = settingsDir;
    defaults.LogDir = IncludeTrailingPathDelimiter(defaults.LogDir);
    return defaults;
}

} // namespace tx
