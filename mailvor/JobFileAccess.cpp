/*
 * Opens and saves job INI files, showing one save error whenever a job cannot be opened for
 * writing or cannot be written.
 */
#include "mailvor/JobFileAccess.h"

#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "mailvor/ProfilePrompts.h"
#include "platform/Translation.h"

#include <unistd.h>

namespace tx::Internal {

namespace {

std::string SaveTaskError(const std::string& fileName) {
    return SafeFormat(_("Error saving task \"%s\"!"), {fileName});
}

} // namespace

std::optional<TUnicodeIniFile> OpenJob(const std::string& fileName, TProfilePrompts& prompts) {
    // A missing file passes. Only a file that exists but cannot be read is refused, because
    // opening it for writing would start without its entries.
    if (::access(fileName.c_str(), F_OK) == 0 && ::access(fileName.c_str(), R_OK) != 0) {
        prompts.ShowError(SaveTaskError(fileName));
        return std::nullopt;
    }
    return TUnicodeIniFile::CreateForWrite(fileName);
}

void WriteJobIdentity(TUnicodeIniFile& ini) {
    ini.WriteProgramInfo("Program", "Tresorix");
    ini.WriteProgramInfo("Version", GetFileVersionInfo().Version);
}

bool SaveJob(TUnicodeIniFile& ini, TProfilePrompts& prompts) {
    // Only EWriteError is turned into the message and a false result; any other exception passes
    // to the caller.
    try {
        ini.UpdateFile();
        return true;
    } catch (const EWriteError&) {
        prompts.ShowError(SaveTaskError(ini.FileName()));
        return false;
    }
}

} // namespace tx::Internal
