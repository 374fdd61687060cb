#pragma once
// The user's standard folders, after the XDG base-directory and user-dirs conventions.

#include <string>

namespace tx {

enum TKnownFolder {
    kfDocuments,      // XDG_DOCUMENTS_DIR of user-dirs.dirs, else the home folder
    kfRoamingAppData, // $XDG_CONFIG_HOME, else ~/.config
    kfLocalAppData,   // $XDG_DATA_HOME, else ~/.local/share
    kfProfile,        // the home folder
    kfDesktop,        // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
    kfFavorites,      // none on this system: always empty
    kfProgramFiles,   // the installation prefix of the running program
    kfPublic,         // XDG_PUBLICSHARE_DIR of user-dirs.dirs, else empty
};

// The folder without trailing "/"; empty when it cannot be determined.
std::string KnownFolder(TKnownFolder folder);

// The home folder: $HOME, else the password database; empty when neither knows it.
std::string HomeFolder();

// The folder that holds the running executable, with trailing "/".
std::string ExecutableFolder();

} // namespace tx
