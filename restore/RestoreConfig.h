#pragma once
// The restore program's settings (section Config of its settings file) and the history
// lists of its drop-down boxes.

#include "restore/RestoreCommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

class TMemIniFile;

inline constexpr const char* kConfigSection = "Config";
inline constexpr int kHistoryDropDown = 8; // entries a box shows; a new one drops the last
inline constexpr int kHistoryMax = 50;     // entries read and written

struct TRestoreConfig {
    int Top = -1, Left = -1, Height = 0, Width = 0; // -1 / 0: the window's own
    int PixelsPerInch = 0;
    std::string Split; // "800‰" or pixels; empty: 800 per mille
    std::string Source;
    std::string Target;
    TRestoreMode Mode = rmWholeDir;
    bool ReadProtected = true;
    bool ArchiveBit = false;
    int Unpack = 0; // bit 0 gz/gze, bit 1 zip files, bit 2 creation time
    bool SubDirs = true;
    bool EmptyDirs = false;
    int Timespan = 2;
    bool IgnoreDst = false;
    int BakCopies = 0;
    std::string BakSuffix = "bak-#";
    int BakDate = 0;     // whole day number; 0: today
    int RestoreDate = 0; // whole day number; 0: today
    std::string SubDirMask = "*.*";
    std::string DriveID;
    int FilterMode = 0; // bits 0-2 mode, bit 3 regular expressions
    std::string Filter;
    bool ZipDir = false;
    std::string LastZipArchive;
    int64_t BufferSize = 4194304;

    // defaultTarget: the user's folder when no destination was saved.
    void Read(const TMemIniFile& ini, const std::string& defaultTarget);
    void Write(TMemIniFile& ini) const;
};

// The width of the zip list from the saved text: "‰" per mille of the panel or pixels; a
// value below half or above four fifths of the panel gives 800 per mille.
int SplitPixels(const std::string& text, int panelWidth);
std::string SplitText(int pixels, int panelWidth);

// History lists: section entries "History0", "History1", ... newest first.
std::vector<std::string> ReadHistory(const TMemIniFile& ini, const std::string& section);
void WriteHistory(TMemIniFile& ini, const std::string& section,
                  const std::vector<std::string>& history);
// Puts entry at the top (once); a list already holding a drop-down's length loses its last
// entry first.
void AddHistoryEntry(std::vector<std::string>& history, const std::string& entry);

} // namespace tx
