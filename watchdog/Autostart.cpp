/*
 * Writes and removes the freedesktop launcher that starts the watchdog at logon, placed in an
 * autostart folder below the roaming application-data known folder. The launcher's Exec line holds
 * the program path, quoted when needed, followed by /hide and /force. Failures come back as an
 * errno-style number instead of an exception.
 */
#include "watchdog/Autostart.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"

#include <cerrno>
#include <cstdio>

namespace tx {

namespace {

// A value of a launcher's Exec key: the path quoted when it holds a blank or a reserved
// character, as desktop-entry files want it.
std::string ExecPath(const std::string& program) {
    // A path with none of these characters is written bare; "/opt/my tools/txwatchdog" is quoted
    // because of its blank.
    if (program.find_first_of(" \t\"'\\$`<>|&;()*?#~") == std::string::npos)
        return program;
    std::string quoted = "\"";
    for (char c : program) {
        // Each of these four characters is preceded by the two backslashes that the literal "\\\\"
        // yields.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string AutostartFile() {
    return AddPath(AddPath(KnownFolder(kfRoamingAppData), "autostart"), "txwatchdog.desktop");
}

bool AutostartExists() {
    return FileExists(AutostartFile());
}

int WriteAutostart(const std::string& program, const std::string& description) {
    const std::string file = AutostartFile();
    if (int rc = ForceDirectories(ExtractFileDir(file)))
        return rc;
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=TxWatchdog\nComment=" + description +
        "\nExec=" + ExecPath(program) +
        " /hide /force\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileReplacing(file, text);
}

int RemoveAutostart() {
    // A launcher that is already missing counts as success, so repeated removal returns 0; any
    // other failure returns errno.
    return std::remove(AutostartFile().c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

} // namespace tx
