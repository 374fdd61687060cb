#pragma once
// Where a program keeps its settings: the suite's folder in the user's roaming
// application data, the program folder when it runs from a USB stick, or what the
// command line names; the engine's INI file beside it; the folder of the job files.

#include <functional>
#include <optional>
#include <string>

namespace tx {

// The engine's settings file in the settings folder.
inline constexpr const char* kEngineIniName = "Tresorix.ini";

struct TSettingsOptions {
    std::optional<std::string> Ini;     // value of the program's "ini" option
    std::optional<std::string> TaskDir; // value of the "taskdir" option
};

class TSettingsFolders {
public:
    using TDriveTest = std::function<bool(const std::string& path)>;

    // AppPath, UserPath, ProgPath and the settings folder chosen before the command line
    // is read (nothing is created yet). A program run from a USB drive keeps its settings
    // in its own folder.
    explicit TSettingsFolders(const TDriveTest& isUsbDrive = DefaultUsbTest());

    // Creates the settings folder (AppPath when that fails), sets the engine INI, the
    // program's INI (migrating an older one) and the job folder, and publishes
    // SettingsDir, EngineIni, EngineLogDir and JobDir as start-up values.
    void Resolve(const TSettingsOptions& options);

    std::string AppPath;  // roaming application data + "Tresorix6/", or the program folder
    std::string UserPath; // documents folder with "/"
    std::string ProgPath; // program-files folder with "/"
    std::string SettingsDir;
    std::string EngineIni;
    std::string EngineLogDir;
    std::string IniName; // the program's own INI file
    std::string JobDir;

private:
    static TDriveTest DefaultUsbTest();
    void CreateSettingsDir();
    void SetIniName(const std::optional<std::string>& ini);
    void MigrateIni() const;
    void SetJobDir(const std::optional<std::string>& taskDir);
};

} // namespace tx
