#pragma once
// Thunderbird's profile registry: finds the data folder, reads profiles.ini and
// installs.ini into a TProfileList and decides the default profile.

#include "foundation/IniEncoding.h"
#include "mailvor/ProfileList.h"

#include <string>

namespace tx {

// Thunderbird's data folder below the home folder, with trailing "/": the first of
// ~/.thunderbird, the snap and the flatpak folder that holds profiles.ini, else
// ~/.thunderbird.
std::string ThunderbirdDataDir(const std::string& homeDir);

class TThunderbirdProfiles {
public:
    // MvApp is Thunderbird's data folder (a trailing "/" is added when missing).
    explicit TThunderbirdProfiles(std::string MvApp);

    const std::string& MvApp() const { return FMvApp; }
    const std::string& MvProf() const { return FMvProf; }
    // The encoding profiles.ini was last read in; it is written back in the same one.
    TIniEncoding MvEnc() const { return FMvEnc; }
    TProfileList& ProfileList() { return FProfileList; }
    const TProfileList& ProfileList() const { return FProfileList; }

    // Rebuilds the list from profiles.ini; true when at least one profile was found.
    bool ScanProfiles();
    // Reads profiles.ini in the given encoding (a byte-order mark always decides; ieAuto:
    // UTF-8 when the bytes are valid UTF-8, else Windows-1252). False when names or paths
    // read as Windows-1252 look like UTF-8.
    bool ReadProfilesIni(TIniEncoding encoding);

private:
    std::string InstallDefaultPath(const std::string& installId) const;

    std::string FMvApp;
    std::string FMvProf;
    TIniEncoding FMvEnc = ieAnsi;
    TProfileList FProfileList;
};

namespace Internal {
// True when the bytes hold a character with bits 7 and 6 set followed by one with bit 7
// set and bit 6 clear: the mark UTF-8 multi-byte text leaves when read as Windows-1252.
bool HasUtf8BytePair(std::string_view bytes);
} // namespace Internal

} // namespace tx
