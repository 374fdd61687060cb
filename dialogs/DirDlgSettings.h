#pragma once
// What the folder dialog keeps between its runs: the folders last chosen, newest first,
// its place and size, and the "Show files" switch, in a section of a settings file.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

class TMemIniFile;

inline constexpr size_t kDirHistorySize = 15;

struct TDirDialogSettings {
    std::vector<std::string> History;
    int Top = 0; // 0: the window opens in the middle of the screen
    int Left = 0;
    int Height = 0;
    int DirWidth = 0;
    int FileWidth = 0;
    bool Fileview = false;

    // Reads the section; missing values keep what the fields hold, empty history entries
    // are skipped.
    void Read(const TMemIniFile& ini, std::string_view section);
    // Replaces the section with the fields.
    void Write(TMemIniFile& ini, std::string_view section) const;
};

// A chosen folder to the top of the history: an empty one is ignored, one already there
// moves up, and the oldest entry goes when the history would grow beyond its size.
void AddToHistory(std::vector<std::string>& history, const std::string& folder);

} // namespace tx
