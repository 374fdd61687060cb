/*
 * Installs and removes per-user desktop integration for the restore program. It writes a MIME
 * package and a launcher under the local data folder, then runs update-mime-database and xdg-mime
 * to rebuild the MIME cache and set the default application. Every step returns an empty string on
 * success or a translated message, and during registration the first failure stops the rest.
 * Commands go through a TCommandRunner so they can be replaced; the default starts the program and
 * waits for its exit code.
 */
#include "restore/FileAssociation.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/AtomicFile.h"
#include "platform/CommandLine.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/Translation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tx {

namespace {

constexpr const char* kDesktopName = "txrestore.desktop";
constexpr const char* kMimeName = "tresorix.xml";

std::string DataHome() {
    return KnownFolder(kfLocalAppData);
}

// Rewrites every line starting with "Exec=" to the quoted program path plus %f so the launcher
// passes one file; other lines are copied, each ending in a newline even if the input's last did
// not.
std::string WithProgram(const std::string& desktop, const std::string& program) {
    std::istringstream in(desktop);
    std::string out;
    for (std::string line; std::getline(in, line);)
        out += (line.starts_with("Exec=") ? "Exec=" + QuoteArgument(program) + " %f" : line) + "\n";
    return out;
}

std::string WriteFailed(const std::string& path, int error) {
    return SafeFormat(_("Error writing to \"%s\""), {path}) + ": " + SystemErrorText(error);
}

// Missing parent folders are created first with errors ignored; a folder that still cannot be made
// surfaces as WriteFileReplacing's error.
std::string Write(const std::string& path, const std::string& data) {
    std::error_code ignored;
    std::filesystem::create_directories(ExtractFileDir(path), ignored);
    const int error = WriteFileReplacing(path, data);
    return error == 0 ? std::string() : WriteFailed(path, error);
}

std::string UpdateMimeDatabase(const TCommandRunner& run) {
    const std::string mime = AddPath(DataHome(), "mime");
    if (run({"update-mime-database", mime}) != 0)
        return SafeFormat(_("Error running \"%s\""), {"update-mime-database " + mime});
    return {};
}

// Drops the lines of the types from the user's list of default applications.
std::string ForgetDefaults(const std::vector<std::string>& types) {
    const std::string list = AddPath(KnownFolder(kfRoamingAppData), "mimeapps.list");
    std::ifstream in(list);
    // A missing list means there is nothing to forget and counts as success.
    if (!in)
        return {};
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // The key is the text before the first '='; section headers and lines without '=' are
        // compared whole and kept unless they equal a type.
        const std::string type = line.substr(0, line.find('='));
        if (std::find(types.begin(), types.end(), type) == types.end())
            kept += line + "\n";
    }
    // The list is rewritten even when no line was dropped.
    const int error = WriteFileReplacing(list, kept);
    return error == 0 ? std::string() : WriteFailed(list, error);
}

} // namespace

std::vector<std::string> RestoreMimeTypes() {
    return {"application/x-tresorix-gze", "application/x-tresorix-enc", "application/gzip"};
}

TCommandRunner DefaultCommandRunner() {
    return [](const std::vector<std::string>& arguments) {
        pid_t pid = 0;
        if (StartProgram(JoinCommandLine(arguments), pid) != 0)
            return -1;
        // exitCode starts at -1 and stays so unless WaitForProgram sets it; a program that cannot
        // start also gives -1.
        int exitCode = -1;
        WaitForProgram(pid, {}, exitCode);
        return exitCode;
    };
}

std::string RegisterAssociation(const TAssociationFiles& files, const TCommandRunner& run) {
    const std::string desktop = AddPath(DataHome(), std::string("applications/") + kDesktopName);
    const std::string mime = AddPath(DataHome(), std::string("mime/packages/") + kMimeName);
    // The package is written before the database is rebuilt, and the defaults are set last, once
    // the types exist.
    std::string error = Write(mime, files.MimeXml);
    if (error.empty())
        error = Write(desktop, WithProgram(files.Desktop, files.Program));
    if (error.empty())
        error = UpdateMimeDatabase(run);
    if (!error.empty())
        return error;
    std::vector<std::string> command{"xdg-mime", "default", kDesktopName};
    for (const std::string& type : RestoreMimeTypes())
        command.push_back(type);
    if (run(command) != 0)
        return SafeFormat(_("Error running \"%s\""), {JoinCommandLine(command)});
    return {};
}

std::string RemoveAssociation(const TCommandRunner& run) {
    std::error_code ignored;
    std::filesystem::remove(AddPath(DataHome(), std::string("applications/") + kDesktopName),
                            ignored);
    std::filesystem::remove(AddPath(DataHome(), std::string("mime/packages/") + kMimeName),
                            ignored);
    std::string error = ForgetDefaults(RestoreMimeTypes());
    // The rebuild is skipped when the mime folder is gone, since there is nothing to rebuild;
    // failures removing the two files are ignored, so only the list rewrite and the tool can fail.
    if (error.empty() && std::filesystem::exists(AddPath(DataHome(), "mime")))
        error = UpdateMimeDatabase(run);
    return error;
}

} // namespace tx
