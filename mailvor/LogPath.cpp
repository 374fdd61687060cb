/*
 * Works out where the log of a job or of an unattended run goes. JobLogPath reads the job's
 * LogName, replaces %taskname% with the job file name without its extension, and expands the rest
 * against the job's destination. A relative result is placed in the log folder: the engine's log
 * folder, else the settings folder, else the roaming application data folder.
 */
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PlaceHolderText.h"
#include "foundation/PlaceHolders.h"
#include "mailvor/BackupRun.h"
#include "mailvor/UnattendedPrompts.h"
#include "platform/KnownFolders.h"

namespace tx {

namespace {

constexpr std::string_view kGlobal = "Global";

// The destination the log name's "%dest%" stands for: resolved and expanded when its
// medium is present, else as the job gives it.
std::string LogDestination(const TUnicodeIniFile& job) {
    std::string dest = job.ReadString(kGlobal, "Destination", "");
    std::string resolved = dest;
    std::string label;
    // If the medium is unavailable, the raw Destination value is returned unexpanded.
    if (dest.empty() || ResolveVolume(resolved, label, nullptr) == vrUnavailable)
        return dest;
    return ExpandDestination(resolved, job.ReadString("Dir000", "Volume", ""),
                             job.ReadInteger(kGlobal, "BackupCount", 1));
}

std::string LogFolder() {
    if (!Startup().EngineLogDir.empty())
        return Startup().EngineLogDir;
    if (!Startup().SettingsDir.empty())
        return Startup().SettingsDir;
    return KnownFolder(kfRoamingAppData);
}

} // namespace

std::string JobLogPath(const std::string& jobFile) {
    if (!FileExists(jobFile))
        return {};
    auto job = TUnicodeIniFile::CreateForRead(jobFile);
    std::string name = job.ReadString(kGlobal, "LogName", "");
    if (name.empty())
        return {};
    Internal::ReplaceAllNoCase(name, "%taskname%", RemoveExtension(ExtractFileName(jobFile)));
    // Only a name that starts with %dest% gets the resolved and expanded destination; any other
    // name is expanded with the raw Destination value.
    bool fromDest = Internal::FindNoCase(name, "%dest%") == 0;
    name = ExpandLogName(name, fromDest ? LogDestination(job)
                                        : job.ReadString(kGlobal, "Destination", ""));
    // A name that starts with the path delimiter is absolute and is used as it stands.
    if (!name.empty() && name[0] == PathDelim)
        return name;
    return AddPath(LogFolder(), name);
}

std::string UnattendedLogPath(const TMailvorOptions& options) {
    // The unattended log is always named Mailvor.log, in the LogDir option when it is given.
    return AddPath(options.LogDir.empty() ? LogFolder() : options.LogDir, "Mailvor.log");
}

} // namespace tx
