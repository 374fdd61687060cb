/*
 * Finds the engine's INI file and reads the job and log folders from its Config section, falling
 * back to defaults when they are empty. It also resolves a job name from the command line against
 * the current folder and then the job folder.
 */
#include "engine/EngineSettings.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/IniFileUtils.h"
#include "platform/KnownFolders.h"

#include <unistd.h>

namespace tx {

namespace {

std::string CurrentDirectory() {
    char buffer[4096];
    // If getcwd fails, including for a path longer than the buffer, the root folder is used
    // instead.
    return getcwd(buffer, sizeof buffer) ? IncludeTrailingPathDelimiter(buffer) : "/";
}

} // namespace

TEngineSettings LoadEngineSettings(const std::string& iniOption) {
    TEngineSettings s;
    std::string settingsDir = AddPath(KnownFolder(kfRoamingAppData), "Tresorix6");
    s.IniFile = iniOption.empty() ? AddPath(settingsDir, "Tresorix.ini") : iniOption;
    // An "ini" option that names an existing folder, or that ends in '/', gets Tresorix.ini
    // appended.
    if (DirectoryExists(s.IniFile) || s.IniFile.back() == '/')
        s.IniFile = AddPath(s.IniFile, "Tresorix.ini");
    auto ini = TUnicodeIniFile::CreateForRead(s.IniFile);
    s.JobDir = ini.ReadString("Config", "JobDir", "");
    if (s.JobDir.empty())
        s.JobDir = AddPath(KnownFolder(kfDocuments), "Tresorix");
    s.LogDir = ini.ReadString("Config", "ProtDir", "");
    // Without ProtDir, logs go to the folder that holds the INI file.
    if (s.LogDir.empty())
        s.LogDir = ExtractFileDir(s.IniFile);
    return s;
}

std::string LocateJobFile(const std::string& name, const TEngineSettings& settings) {
    if (name.empty())
        return {};
    if (FileExists(name))
        return name[0] == '/' ? name : ExpandRelativePath(CurrentDirectory(), name);
    // Only a relative name that is not found as given is looked up in the job folder; an absolute
    // name never is.
    if (name[0] != '/' && FileExists(AddPath(settings.JobDir, name)))
        return AddPath(settings.JobDir, name);
    return {};
}

} // namespace tx
