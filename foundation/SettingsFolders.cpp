/*
 * Decides where the program's settings live. The constructor picks AppPath, the user folders and a
 * first settings folder without touching the disk. Resolve then works in a fixed order: it creates
 * that folder (AppPath when creation fails) and derives the engine INI from it. Next it settles
 * the program's INI name, copying an older INI into place when no ini option was given, picks the
 * job folder with help from the engine INI's [Config] keys, and publishes the results through
 * StartupValues().
 */
#include "foundation/SettingsFolders.h"

#include "formats/ExtFileStream.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/FolderPlaceholders.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "platform/KnownFolders.h"
#include "platform/UsbDrive.h"

namespace tx {

namespace {

std::string FolderWithSlash(TKnownFolder folder) {
    return IncludeTrailingPathDelimiter(KnownFolder(folder));
}

std::string ProgramIniName() {
    return Startup().ProgramName + ".ini";
}

bool IsFolderName(const std::string& path) {
    // Callers pass a non-empty path; a trailing delimiter or a name without an extension counts as
    // a folder.
    return path.back() == PathDelim || ExtractFileExt(path).empty();
}

void CopyIfPresent(const std::string& source, const std::string& dest) {
    if (FileExists(source))
        CopyFileContent(source, dest);
}

} // namespace

TSettingsFolders::TDriveTest TSettingsFolders::DefaultUsbTest() {
    return [](const std::string& path) { return IsUsbDrive(path); };
}

TSettingsFolders::TSettingsFolders(const TDriveTest& isUsbDrive) {
    std::string roaming = KnownFolder(kfRoamingAppData);
    AppPath = roaming.empty() ? Startup().ProgramDir : AddPath(roaming, std::string(kSuiteFolder));
    UserPath = FolderWithSlash(kfDocuments);
    ProgPath = FolderWithSlash(kfProgramFiles);
    if (AppPath.empty() || isUsbDrive(Startup().ProgramDir))
        SettingsDir = Startup().ProgramDir;
    else
        SettingsDir = IncludeTrailingPathDelimiter(GetSettingsPath(AppPath));
}

void TSettingsFolders::Resolve(const TSettingsOptions& options) {
    CreateSettingsDir();
    EngineIni = SettingsDir + kEngineIniName;
    SetIniName(options.Ini);
    if (!options.Ini)
        MigrateIni();
    SetJobDir(options.TaskDir);
    TStartupValues& values = StartupValues();
    values.SettingsDir = SettingsDir;
    values.EngineIni = EngineIni;
    values.EngineLogDir = EngineLogDir;
    values.JobDir = JobDir;
}

void TSettingsFolders::CreateSettingsDir() {
    // A non-zero result makes AppPath the settings folder, so EngineIni and the default IniName,
    // built after this step, follow the fallback.
    if (ForceDirectories(SettingsDir) != 0)
        SettingsDir = AppPath;
}

void TSettingsFolders::SetIniName(const std::optional<std::string>& ini) {
    std::string value = ini ? ExpandPathPlaceholders(*ini) : "";
    // Example with program name "Backup": no option or an empty one gives SettingsDir +
    // "Backup.ini", and "/etc/tx/" gives "/etc/tx/Backup.ini". "my" gives SettingsDir + "my.ini",
    // "my.cfg" keeps its name, and "conf/my" becomes "conf/my.ini" passed through ExpandFileName.
    if (value.empty())
        IniName = SettingsDir + ProgramIniName();
    else if (value[0] == PathDelim)
        IniName =
            IsFolderName(value) ? IncludeTrailingPathDelimiter(value) + ProgramIniName() : value;
    else if (value.find(PathDelim) == std::string::npos)
        IniName = SettingsDir + value + (value.find('.') == std::string::npos ? ".ini" : "");
    else
        IniName = ExpandFileName(HasExtension(value, "ini") ? value : value + ".ini");
}

void TSettingsFolders::MigrateIni() const {
    std::string name = ExtractFileName(IniName);
    std::string standard = AppPath + name;
    // Nothing is copied over an existing INI or onto the standard location itself, and AppPath's
    // copy takes precedence over the one under "Tresorix5/".
    if (IniName == standard || FileExists(IniName))
        return;
    if (FileExists(standard)) {
        CopyFileContent(standard, IniName);
        return;
    }
    std::string roaming = KnownFolder(kfRoamingAppData);
    if (!roaming.empty())
        CopyIfPresent(AddPath(roaming, "Tresorix5/" + name), IniName);
}

void TSettingsFolders::SetJobDir(const std::optional<std::string>& taskDir) {
    // Without a taskdir option JobDir keeps its current value, which is empty on a new object.
    if (taskDir) {
        std::string expanded = ExpandPathPlaceholders(*taskDir);
        JobDir = expanded.empty() ? ""
                                  : IncludeTrailingPathDelimiter(
                                        ExpandFileName(IncludeTrailingPathDelimiter(expanded)));
    }
    auto engine = TUnicodeIniFile::CreateForRead(EngineIni);
    EngineLogDir = engine.ReadString("Config", "ProtDir", "");
    // A job folder from the option that exists wins. Otherwise the documents default is used,
    // replaced by the engine INI's JobDir when that folder exists. EngineLogDir is read in either
    // case.
    if (!JobDir.empty() && DirectoryExists(JobDir))
        return;
    JobDir = UserPath + "Tresorix/";
    std::string configured = engine.ReadString("Config", "JobDir", "");
    if (!configured.empty() && DirectoryExists(IncludeTrailingPathDelimiter(configured)))
        JobDir = IncludeTrailingPathDelimiter(configured);
    JobDir = IncludeTrailingPathDelimiter(ExpandFileName(JobDir));
}

} // namespace tx
