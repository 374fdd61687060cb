/*
 * Loads and stores the dialog's settings under fixed keys in one section of an in-memory settings
 * file. It also keeps the folder history newest first, with no duplicates and at most
 * kDirHistorySize entries.
 */
#include "dialogs/DirDlgSettings.h"

#include "foundation/MemIniFile.h"

#include <algorithm>

namespace tx {

namespace {

std::string HistoryKey(size_t index) {
    return "History" + std::to_string(index);
}

} // namespace

void TDirDialogSettings::Read(const TMemIniFile& ini, std::string_view section) {
    History.clear();
    // Keys History0 to History14 are read in turn; a missing or empty one is skipped, so later
    // entries move up to close the gap.
    for (size_t i = 0; i < kDirHistorySize; ++i)
        if (std::string entry = ini.ReadString(section, HistoryKey(i), ""); !entry.empty())
            History.push_back(std::move(entry));
    // Unlike the sizes, Top falls back to 0 rather than to the field's value, and Fileview falls
    // back to false.
    Top = ini.ReadInteger(section, "Top", 0);
    Left = ini.ReadInteger(section, "Left", Left);
    Height = ini.ReadInteger(section, "Height", Height);
    DirWidth = ini.ReadInteger(section, "DirWidth", DirWidth);
    FileWidth = ini.ReadInteger(section, "FileWidth", FileWidth);
    Fileview = ini.ReadBool(section, "Fileview", false);
}

void TDirDialogSettings::Write(TMemIniFile& ini, std::string_view section) const {
    // Erasing first drops keys left over from a longer history, since the entries are written
    // again numbered from 0.
    ini.EraseSection(section);
    for (size_t i = 0; i < History.size(); ++i)
        ini.WriteString(section, HistoryKey(i), History[i]);
    ini.WriteInteger(section, "Top", Top);
    ini.WriteInteger(section, "Left", Left);
    ini.WriteInteger(section, "Height", Height);
    ini.WriteInteger(section, "DirWidth", DirWidth);
    ini.WriteInteger(section, "FileWidth", FileWidth);
    ini.WriteBool(section, "Fileview", Fileview);
}

void AddToHistory(std::vector<std::string>& history, const std::string& folder) {
    if (folder.empty())
        return;
    std::erase(history, folder);
    // Trimming to one less before the insert caps the size: a full list of 15 loses its last entry
    // and gains the new one at the front.
    if (history.size() >= kDirHistorySize)
        history.resize(kDirHistorySize - 1);
    history.insert(history.begin(), folder);
}

} // namespace tx
