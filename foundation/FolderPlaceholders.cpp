/*
 * Expands folder placeholders in two passes of case-insensitive replacement: first the program's
 * own names, then names tied to environment variables. Each value loses its trailing delimiter
 * before it is inserted.
 */
#include "foundation/FolderPlaceholders.h"

#include "formats/PathUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PlaceHolderText.h"
#include "platform/KnownFolders.h"
#include "platform/UserInfo.h"

#include <utility>
#include <vector>

namespace tx {

namespace {

std::string EnvOr(std::string_view name, const std::string& fallback) {
    std::string value = GetEnv(name);
    // An empty variable counts as unset.
    return value.empty() ? fallback : value;
}

std::string ProgramFolder() {
    // A program folder given at start-up takes precedence over the executable's own folder.
    std::string dir = Startup().ProgramDir.empty() ? ExecutableFolder() : Startup().ProgramDir;
    return ExcludeTrailingPathDelimiter(dir);
}

// The first folder of the shared data folders, where all users' data lives.
std::string SharedDataFolder() {
    std::string dirs = GetEnv("XDG_DATA_DIRS");
    std::string first = dirs.substr(0, dirs.find(':'));
    // For XDG_DATA_DIRS "/usr/share/:/opt/share" this gives "/usr/share"; an unset, empty or
    // relative first entry gives "/usr/local/share".
    return first.starts_with("/") ? ExcludeTrailingPathDelimiter(first) : "/usr/local/share";
}

using TReplacements = std::vector<std::pair<std::string_view, std::string>>;

TReplacements FirstReplacements() {
    // %user% and %computer% are replaced by nothing. Neither matches inside %username% or
    // %computername%, because each short name ends in "%".
    return {{"%perspath%", KnownFolder(kfDocuments)},
            {"%apppath%", KnownFolder(kfRoamingAppData)},
            {"%profile%", KnownFolder(kfProfile)},
            {"%desktop%", KnownFolder(kfDesktop)},
            {"%favorites%", KnownFolder(kfFavorites)},
            {"%progfiles%", KnownFolder(kfProgramFiles)},
            {"%progpath%", ProgramFolder()},
            {"%username%", UserName()},
            {"%computername%", ComputerName()},
            {"%user%", ""},
            {"%computer%", ""}};
}

TReplacements SecondReplacements() {
    std::string programFiles = KnownFolder(kfProgramFiles);
    // Both %allusersprofile% and %programdata% take ALLUSERSPROFILE, or else the first shared data
    // folder.
    std::string shared = EnvOr("ALLUSERSPROFILE", SharedDataFolder());
    return {{"%appdata%", KnownFolder(kfRoamingAppData)},
            {"%localappdata%", KnownFolder(kfLocalAppData)},
            {"%allusersprofile%", shared},
            {"%public%", EnvOr("PUBLIC", KnownFolder(kfPublic))},
            {"%programfiles%", EnvOr("ProgramW6432", programFiles)},
            {"%commonprogramfiles%", EnvOr("CommonProgramW6432", programFiles)},
            {"%programfiles(x86)%", EnvOr("ProgramFiles(x86)", programFiles)},
            {"%commonprogramfiles(x86)%", EnvOr("CommonProgramFiles(x86)", programFiles)},
            {"%programdata%", shared},
            {"%userprofile%", KnownFolder(kfProfile)}};
}

void ReplaceAll(std::string& text, const TReplacements& replacements) {
    for (const auto& [name, value] : replacements)
        Internal::ReplaceAllNoCase(text, name, ExcludeTrailingPathDelimiter(value));
}

} // namespace

std::string ExpandPathPlaceholders(std::string_view text) {
    std::string result(text);
    // Text without "%" is returned unchanged, without querying any folder.
    if (result.find('%') == std::string::npos)
        return result;
    ReplaceAll(result, FirstReplacements());
    // The second pass also sees the text inserted by the first.
    ReplaceAll(result, SecondReplacements());
    return result;
}

} // namespace tx
