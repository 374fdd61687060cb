#pragma once
// Desktop shortcuts as freedesktop launchers: a ".desktop" file on the user's desktop and
// the same in the applications menu, marked trusted where the desktop asks for that.

#include <functional>
#include <string>
#include <vector>

namespace tx {

struct TShortcut {
    std::string Name;   // shown name; also the file name without ".desktop"
    std::string Target; // the program
    std::vector<std::string> Arguments;
    std::string Description;
    std::string WorkingDir;  // may be empty
    std::string Icon;        // an icon name or file; empty: none
    bool RunAsAdmin = false; // kept in the launcher; the program itself decides
};

// Runs a command and returns its exit code (127 when it cannot be started).
using TShortcutCommandRunner = std::function<int(const std::vector<std::string>& argv)>;

// The launcher's text.
std::string DesktopEntryText(const TShortcut& shortcut);

// The argument as the launcher's "Exec" key holds it.
std::string DesktopExecArgument(const std::string& argument);

// The launcher files of a shortcut: in the desktop folder and in the applications menu.
std::string DesktopShortcutPath(const std::string& name);
std::string MenuShortcutPath(const std::string& name);

// Writes both launchers (never through a link, whole or not at all) and asks "gio" to
// mark the desktop one trusted when gio is there. Returns 0 or the errno of the failure.
int CreateDesktopShortcut(const TShortcut& shortcut, const TShortcutCommandRunner& runner);

// Runs the command as a process of its own, looking the program up on PATH.
int RunShortcutCommand(const std::vector<std::string>& argv);

} // namespace tx
