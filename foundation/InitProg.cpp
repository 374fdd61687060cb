/*
 * Fills the process-wide start-up values. InitProgram first resets them, then derives the program
 * folder and the default configuration file from the settings path. It lets the command line's
 * "ini" and "portable" options move that file, then picks the language from the "lang" option, the
 * file's Language/LangID entry or the environment, in that order. The language must be settled
 * before the catalogs are cleared and reloaded, because LoadCatalogs receives the chosen code
 * together with the locale folder and the list of domains. SystemLanguage and IsKnownLanguage
 * share the table of catalog codes, and CfgFileForLocation sits in Internal so its path rules can
 * be called on their own.
 */
#include "foundation/InitProg.h"

#include "formats/ExtFileStream.h"
#include "formats/PathUtils.h"
#include "foundation/CommandLineOptions.h"
#include "foundation/IniFileUtils.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"
#include "platform/UserInfo.h"

#include <algorithm>
#include <iterator>

namespace tx {

namespace {

// The languages of the suite, by the two-letter codes of their catalogs.
constexpr std::string_view kLanguages[] = {
    "ar", "bg", "ca", "zh", "cs", "da", "de", "el", "en", "es", "fi", "fr", "hu", "is",
    "it", "ja", "ko", "nl", "no", "pl", "pt", "rm", "ro", "ru", "hr", "sk", "sq", "sv",
    "th", "tr", "ur", "id", "uk", "be", "sl", "et", "lv", "lt", "fa", "vi", "hy", "mk",
    "st", "ve", "xh", "zu", "af", "ka", "fo", "hi", "mt", "se", "ga", "kk", "ky", "sw",
    "tk", "uz", "tt", "pa", "or", "ta", "sa", "mn", "bo", "cy", "lo", "gl", "ne", "fy",
    "ps", "yo", "lb", "om", "so", "ii", "ug", "mi", "co", "wo", "gd", "ku"};

// The first two characters of a language text, in lower case.
std::string LanguagePart(std::string_view text) {
    // Cuts by bytes, not characters, so "de_DE.UTF-8" gives "de" and a one-letter text stays one
    // letter.
    return LowerCaseUtf8(text.substr(0, 2));
}

// Norwegian Bokmål and Nynorsk share the suite's Norwegian catalog.
std::string CatalogLanguage(std::string code) {
    return code == "nb" || code == "nn" ? "no" : code;
}

// An empty locale, "C", any "C.<charset>" such as "C.UTF-8", or "POSIX" selects no language, so
// SystemLanguage falls back to English and ignores LANGUAGE.
bool IsUnsetLocale(std::string_view value) {
    return value.empty() || value == "C" || value.starts_with("C.") || value == "POSIX";
}

// Collects the command-line options that matter before the configuration file is read.
struct TCommandLineScan {
    std::string Language;
    std::string Location;
    bool Portable = false;
};

// A later option of the same kind overwrites an earlier one, so with two "lang" options the second
// wins. "portable" fills Location with the program folder only when no "ini" option came before
// it; an "ini" after it replaces that folder, because that assignment is unconditional.
TCommandLineScan ScanCommandLine(const std::vector<std::string>& arguments,
                                 const std::string& programDir) {
    TCommandLineScan scan;
    for (const auto& argument : arguments) {
        std::optional<std::string_view> option = OptionText(argument);
        std::string value;
        // Arguments that OptionText does not accept as options are skipped.
        if (!option)
            continue;
        if (MatchValue(*option, "lang", value)) {
            scan.Language = LanguagePart(value);
        } else if (MatchValue(*option, "ini", value)) {
            scan.Location = ExpandEnvironmentRefs(value);
        } else if (MatchSwitch(*option, "portable")) {
            scan.Portable = true;
            if (scan.Location.empty())
                scan.Location = programDir;
        }
    }
    return scan;
}

// An absolute settings path, one with a leading delimiter, is used as it stands and leaves
// subfolder untouched. A relative path is stored in subfolder and appended to the roaming
// application-data folder. Without a roaming folder the program folder becomes the base and the
// relative path is not appended, though it stays recorded in subfolder.
std::string BaseFolder(const std::string& settingsPath, const std::string& programDir,
                       std::string& subfolder) {
    if (!settingsPath.empty() && settingsPath[0] == PathDelim)
        return IncludeTrailingPathDelimiter(settingsPath);
    subfolder = settingsPath;
    std::string roaming = KnownFolder(kfRoamingAppData);
    std::string base = roaming.empty() ? programDir : AddPath(roaming, settingsPath);
    return IncludeTrailingPathDelimiter(base);
}

} // namespace

TStartupValues& StartupValues() {
    static TStartupValues values;
    return values;
}

bool IsKnownLanguage(std::string_view code) {
    return std::find(std::begin(kLanguages), std::end(kLanguages), code) != std::end(kLanguages);
}

// LANGUAGE lists preferred languages; like gettext, it counts only when a locale is set.
std::string SystemLanguage() {
    std::string locale;
    // The first non-empty one of LC_ALL, LC_MESSAGES and LANG is taken, in that order of
    // precedence.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (locale = GetEnv(variable); !locale.empty())
            break;
    if (IsUnsetLocale(locale))
        return "en";
    std::string languages = GetEnv("LANGUAGE");
    // LANGUAGE is a colon-separated list; each entry is cut to its first two letters and mapped,
    // and the first known code wins. Example: "xx:pt_BR:de" skips "xx" and returns "pt". An empty
    // entry between two colons gives an empty code, which is not known.
    for (size_t pos = 0; pos < languages.size();) {
        // When no colon remains, find gives npos and min clamps end to the size, so the last entry
        // is read and pos then moves past the end.
        size_t end = std::min(languages.find(':', pos), languages.size());
        std::string code = CatalogLanguage(LanguagePart(languages.substr(pos, end - pos)));
        if (IsKnownLanguage(code))
            return code;
        pos = end + 1;
    }
    // Without a usable LANGUAGE entry the locale decides: "nn_NO.UTF-8" gives "nn", which becomes
    // "no"; an unknown code gives English.
    std::string code = CatalogLanguage(LanguagePart(locale));
    return IsKnownLanguage(code) ? code : "en";
}

std::string GetSettingsPath(const std::string& defaultPath) {
    // defaultPath is handed to RegistryReadString as the fallback for the IniPath value.
    return RegistryReadString(rhCurrentUser, "Software/Tresorix6", "IniPath", defaultPath);
}

namespace Internal {

// Requires a non-empty location, since its first and last characters are read. A location ending
// in the delimiter is a folder that keeps the current file name. Otherwise the name comes from the
// location with extension "cfg" in portable mode, or from cfgFile. Example: portable,
// "conf/my.ini" and programDir "/opt/app/" give folder "/opt/app/conf" and file "my.cfg".
std::string CfgFileForLocation(const std::string& cfgFile, const std::string& location,
                               bool portable, const std::string& programDir) {
    if (location.back() == PathDelim)
        return IncludeTrailingPathDelimiter(ExpandFileName(location)) + ExtractFileName(cfgFile);
    std::string name =
        portable ? ChangeExtension(ExtractFileName(location), "cfg") : ExtractFileName(cfgFile);
    bool absolute = location[0] == PathDelim;
    bool hasFolder = location.find(PathDelim) != std::string::npos;
    std::string folder;
    if (absolute)
        folder = ExtractFileDir(location);
    else if (portable)
        folder = hasFolder ? programDir + ExtractFileDir(location) : programDir;
    else
        folder = hasFolder ? ExtractFileDir(ExpandFileName(location)) : ExtractFileDir(cfgFile);
    // An empty folder result falls back to the root rather than leaving the name without a folder.
    if (folder.empty())
        folder = "/";
    return IncludeTrailingPathDelimiter(ExpandFileName(folder)) + name;
}

} // namespace Internal

// Can run again: the values are reset and the catalogs cleared, so nothing from an earlier call
// survives.
void InitProgram(const TInitParams& params) {
    TStartupValues& values = StartupValues();
    values = TStartupValues();
    values.ProgramName = params.ProgramName;
    values.Arguments = params.Arguments;
    // A given program folder gets a trailing delimiter so the later concatenations form paths.
    values.ProgramDir = params.ProgramDir.empty() ? ExecutableFolder()
                                                  : IncludeTrailingPathDelimiter(params.ProgramDir);
    // CfgName defaults to the shared suite file; only an explicitly empty name falls back to
    // "<ProgramName>.cfg".
    std::string cfgName = params.CfgName.empty() ? params.ProgramName + ".cfg" : params.CfgName;
    values.CfgFile =
        BaseFolder(params.SettingsPath, values.ProgramDir, values.SettingsSubfolder) + cfgName;
    values.LocaleDir = ExpandRelativePath(values.ProgramDir, "../share/locale");

    // Scanned after the default file is known, because CfgFileForLocation derives the final path
    // from it.
    TCommandLineScan scan = ScanCommandLine(params.Arguments, values.ProgramDir);
    if (!scan.Location.empty())
        values.CfgFile = Internal::CfgFileForLocation(values.CfgFile, scan.Location, scan.Portable,
                                                      values.ProgramDir);
    values.LangCode = scan.Language;
    // LangID is read from the final configuration file, so this must follow the "ini" handling;
    // LanguagePart keeps only two letters of the stored value.
    if (values.LangCode.empty())
        values.LangCode = LanguagePart(
            TUnicodeIniFile::CreateForRead(values.CfgFile).ReadString("Language", "LangID", ""));
    if (values.LangCode.empty())
        values.LangCode = SystemLanguage();

    // Every program shows the shared dialogs, so their catalog comes with each.
    std::vector<std::string> domains{params.ProgramName, "Dialogs"};
    // Extra domains follow the program's domain and "Dialogs"; duplicates are passed on as given.
    domains.insert(domains.end(), params.Catalogs.begin(), params.Catalogs.end());
    ClearCatalogs();
    LoadCatalogs(values.LocaleDir, values.LangCode, domains);
}

} // namespace tx
