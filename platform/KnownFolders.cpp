/*
 * Resolves the user's folders on Linux from environment variables, the user-dirs.dirs file in the
 * config folder, and the password database. Where these give nothing, it falls back to fixed paths
 * below the home folder. Only absolute values are accepted; relative ones count as unset. Results
 * lose their trailing slashes, except ExecutableFolder, which keeps its slash. InstallPrefix
 * strips a final /bin from that folder.
 */
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace tx {

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // Relative or unset values yield an empty string, which sends callers to their fallback.
    return value != nullptr && value[0] == '/' ? value : "";
}

std::string WithoutTrailingSlash(std::string path) {
    // Stops at one character, so "/" stays the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string BaseDir(const char* variable, const char* belowHome) {
    std::string dir = AbsoluteEnv(variable);
    if (!dir.empty())
        return WithoutTrailingSlash(dir);
    std::string home = HomeFolder();
    // Falls back to a path below home, e.g. home plus "/.config"; empty when home is unknown.
    return home.empty() ? "" : home + belowHome;
}

// The value of 'key' in user-dirs.dirs: a quoted absolute path or "$HOME/..." path.
std::string UserDir(std::string_view key) {
    std::string config = BaseDir("XDG_CONFIG_HOME", "/.config");
    if (config.empty())
        return "";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // Needs the exact key followed by '=', so a longer key sharing the prefix, or a commented
        // line, never matches.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        // The first matching line decides: an unquoted value ends the search with an empty result
        // rather than trying later lines.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return "";
        value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded, e.g. "$HOME/Docs" becomes the home folder plus
        // "/Docs". The result counts only if it starts with "/".
        if (value.starts_with("$HOME"))
            value = HomeFolder() + value.substr(5);
        return value.starts_with("/") ? WithoutTrailingSlash(value) : "";
    }
    return "";
}

std::string UserDirOr(std::string_view key, std::string_view belowHome) {
    std::string dir = UserDir(key);
    if (!dir.empty())
        return dir;
    std::string home = HomeFolder();
    return home.empty() ? "" : home + std::string(belowHome);
}

std::string InstallPrefix() {
    std::string dir = WithoutTrailingSlash(ExecutableFolder());
    // "/usr/bin" becomes "/usr"; a program outside a bin folder yields its own folder.
    if (dir.ends_with("/bin"))
        dir.resize(dir.size() - 4);
    // A program in /bin leaves an empty string, which maps to the root.
    return dir.empty() ? "/" : dir;
}

} // namespace

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return WithoutTrailingSlash(home);
    struct passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/'
               ? WithoutTrailingSlash(pw->pw_dir)
               : "";
}

std::string ExecutableFolder() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // When the link cannot be read, "./" stands for the current folder.
    if (n <= 0)
        return "./";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string KnownFolder(TKnownFolder folder) {
    switch (folder) {
    case kfDocuments:
        // The empty suffix makes Documents fall back to the home folder itself.
        return UserDirOr("XDG_DOCUMENTS_DIR", "");
    case kfRoamingAppData:
        return BaseDir("XDG_CONFIG_HOME", "/.config");
    case kfLocalAppData:
        return BaseDir("XDG_DATA_HOME", "/.local/share");
    case kfProfile:
        return HomeFolder();
    case kfDesktop:
        return UserDirOr("XDG_DESKTOP_DIR", "/Desktop");
    case kfFavorites:
        return "";
    case kfProgramFiles:
        return InstallPrefix();
    case kfPublic:
        return UserDir("XDG_PUBLICSHARE_DIR");
    }
    return "";
}

} // namespace tx
