/*
 * Turns a TShortcut into freedesktop launcher text and stores it as two files, one in the desktop
 * folder and one in the local applications folder. DesktopEntryText builds the Exec line with
 * DesktopExecArgument and passes each value through EntryValue. CreateDesktopShortcut writes the
 * same text to both paths through WriteLauncher, which puts each file in place with one rename,
 * and then gives a gio command to the caller's runner.
 */
#include "scheduling/planer/DesktopShortcut.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "platform/CommandLine.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

// A string value of the launcher: backslashes and line breaks escaped.
std::string EntryValue(const std::string& text) {
    // Backslash, line break and tab become two-character escapes and carriage returns are dropped,
    // so every value stays on its one line.
    std::string value;
    for (char c : text) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c != '\r')
            value += c;
    }
    return value;
}

// '/' and control characters become '-', and so does a leading '.', so the name never starts with
// a dot: "a/b" gives "a-b.desktop".
std::string FileNameOf(const std::string& name) {
    std::string file = name;
    for (char& c : file)
        if (c == '/' || static_cast<unsigned char>(c) < 32)
            c = '-';
    if (!file.empty() && file[0] == '.')
        file[0] = '-';
    return file + ".desktop";
}

// Repeats until every byte is written and retries on EINTR. A write of zero bytes counts as EIO.
int WriteAll(int fd, const std::string& data) {
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Writes the launcher under an unpredictable name beside 'path' and renames it into
// place when it is complete; a link at 'path' is replaced, never followed.
int WriteLauncher(const std::string& path, const std::string& text) {
    if (const int error = ForceDirectories(ExtractFileDir(path)); error != 0)
        return error;
    std::string temp = ExtractFileDir(path) + "/.tx-shortcut-XXXXXX";
    // mkostemp fills in the XXXXXX in place and creates a new file beside the target, so rename
    // can swap the finished file in whole.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, text);
    if (error == 0 && ::fchmod(fd, 0755) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

} // namespace

// Percent signs are doubled first, because the Exec key reserves them. DesktopEntryText then
// escapes backslashes once more, so a b\c becomes "a b\\c" here and "a b\\\\c" in the file.
std::string DesktopExecArgument(const std::string& argument) {
    std::string arg;
    for (char c : argument)
        arg += c == '%' ? std::string("%%") : std::string(1, c);
    if (!arg.empty() && arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const TShortcut& s) {
    std::string exec = DesktopExecArgument(s.Target);
    for (const std::string& argument : s.Arguments)
        exec += " " + DesktopExecArgument(argument);
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EntryValue(s.Name) + "\n";
    if (!s.Description.empty())
        text += "Comment=" + EntryValue(s.Description) + "\n";
    text += "Exec=" + EntryValue(exec) + "\n";
    if (!s.Icon.empty())
        text += "Icon=" + EntryValue(s.Icon) + "\n";
    if (!s.WorkingDir.empty())
        text += "Path=" + EntryValue(s.WorkingDir) + "\n";
    text += "Terminal=false\nCategories=Utility;Archiving;\n";
    if (s.RunAsAdmin)
        text += "X-Tresorix-RunAsAdministrator=true\n";
    return text;
}

std::string DesktopShortcutPath(const std::string& name) {
    return AddPath(KnownFolder(kfDesktop), FileNameOf(name));
}

std::string MenuShortcutPath(const std::string& name) {
    return AddPath(AddPath(KnownFolder(kfLocalAppData), "applications"), FileNameOf(name));
}

// The desktop file is written first; if the menu file then fails, the desktop file stays. The
// runner's result is ignored, so it never changes the return value.
int CreateDesktopShortcut(const TShortcut& shortcut, const TShortcutCommandRunner& runner) {
    const std::string text = DesktopEntryText(shortcut);
    const std::string desktop = DesktopShortcutPath(shortcut.Name);
    if (const int error = WriteLauncher(desktop, text); error != 0)
        return error;
    if (const int error = WriteLauncher(MenuShortcutPath(shortcut.Name), text); error != 0)
        return error;
    runner({"gio", "set", desktop, "metadata::trusted", "true"});
    return 0;
}

// 127 both when the program cannot be started and when waiting for it fails.
int RunShortcutCommand(const std::vector<std::string>& argv) {
    pid_t pid = 0;
    if (StartProgram(JoinCommandLine(argv), pid) != 0)
        return 127;
    int exitCode = 0;
    return WaitForProgram(
               pid, [] {}, exitCode) == 0
               ? exitCode
               : 127;
}

} // namespace tx
