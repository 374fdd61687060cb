/*
 * Locates the engine executable, builds its command line, runs it and turns the outcome into a
 * message. FindEngine walks EngineFolders in order and takes the first regular file that the
 * process may execute. ExecuteEngine packs a start error, a wait error or the engine's exit code
 * into a TEngineResult, and EngineResultMessage reads that back, using EngineExitText for flagged
 * codes.
 */
#include "foundation/TxUtils.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/InitProg.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/Translation.h"
#include "platform/UserInfo.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string CurrentFolder() {
    char cwd[4096];
    // A getcwd error, such as a path longer than the buffer, gives an empty folder, which
    // FindEngine skips.
    return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

std::vector<std::string> EngineFolders() {
    std::vector<std::string> folders{Startup().ProgramDir, CurrentFolder()};
    std::string path = GetEnv("PATH");
    for (size_t pos = 0; pos <= path.size();) {
        size_t end = path.find(':', pos);
        if (end == std::string::npos)
            end = path.size();
        // Only non-empty absolute PATH entries are kept: "/usr/bin::bin:/opt" gives "/usr/bin" and
        // "/opt". Looping while pos <= size also handles the entry after the last colon.
        if (end > pos && path[pos] == PathDelim)
            folders.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return folders;
}

} // namespace

std::string FindEngine() {
    for (const auto& folder : EngineFolders()) {
        if (folder.empty())
            continue;
        std::string candidate = AddPath(folder, std::string(kEngineName));
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return "";
}

std::string EngineCommandLine(const std::string& engine, const std::string& job,
                              const std::vector<std::string>& options) {
    std::vector<std::string> arguments{engine};
    if (!job.empty())
        arguments.push_back(job);
    for (const auto& option : options)
        arguments.push_back("/" + option);
    return JoinCommandLine(arguments);
}

TEngineResult ExecuteEngine(const std::string& commandLine, const std::function<void()>& idle) {
    TEngineResult result;
    pid_t pid = 0;
    result.StartError = StartProgram(commandLine, pid);
    if (result.StartError != 0)
        return result;
    int exitCode = 0;
    // A wait failure is stored without the flag and a non-zero exit code with kEngineErrorFlag, so
    // EngineResultMessage can tell them apart; exit code 0 leaves Result at 0.
    if (int rc = WaitForProgram(pid, idle, exitCode); rc != 0)
        result.Result = static_cast<uint32_t>(rc);
    else if (exitCode != 0)
        result.Result = static_cast<uint32_t>(exitCode) | kEngineErrorFlag;
    return result;
}

std::string EngineExitText(uint32_t exitCode) {
    // Only the low byte counts: 0x20000004 gives 4, "Errors during backup".
    switch (exitCode & 0xFF) {
    case 1:
        return _("Task not found");
    case 2:
        return _("Destination path not found");
    case 3:
        return _("Source directory not found");
    case 4:
        return _("Errors during backup");
    case 5:
        return _("The backup was aborted by the user or due to an error");
    case 6:
        return _("Invalid task configuration");
    default:
        return _("Unexpected error");
    }
}

std::string EngineResultMessage(const TEngineResult& result) {
    // The checks run in this order: start error, success, flagged engine code, and last a wait
    // error read as an errno.
    if (result.StartError != 0)
        return SafeFormat(_("Error on starting Tresorix: %s"), {OsErrorMessage(result.StartError)});
    if (result.Result == 0)
        return "";
    if ((result.Result & kEngineErrorFlag) != 0)
        return SafeFormat(_("Error reported by Tresorix: %s"),
                          {EngineExitText(result.Result) + "!"});
    return SafeFormat(_("Error on executing Tresorix: %s"),
                      {OsErrorMessage(static_cast<int>(result.Result))});
}

std::string EngineNotFoundMessage() {
    return SafeFormat(_("\"%s\" not found on this system!"), {std::string(kEngineName)});
}

} // namespace tx
