/*
 * Reads and writes TRestoreConfig under kConfigSection with the same key names in both directions.
 * Read clamps several values so that out-of-range saved numbers come back within bounds. The split
 * position is stored as per mille of the panel width, so it follows a resized window. SplitPixels
 * and SplitText convert between that text and pixels. The history functions load, save and update
 * the newest-first drop-down lists.
 */
#include "restore/RestoreConfig.h"

#include "foundation/MemIniFile.h"

#include <algorithm>
#include <charconv>

namespace tx {

namespace {

// The per mille sign as UTF-8; SplitText appends it, and SplitPixels needs it to be exactly the
// text after the number.
constexpr const char* kPerMille = "\u2030";
constexpr int kDefaultPerMille = 800;

// Any stored number other than 1 or 2 becomes rmSelected, for example 5; a missing key reads as
// rmWholeDir.
TRestoreMode ModeOf(int value) {
    return value == rmWholeDir ? rmWholeDir : value == rmSchedule ? rmSchedule : rmSelected;
}

} // namespace

void TRestoreConfig::Read(const TMemIniFile& ini, const std::string& defaultTarget) {
    const char* s = kConfigSection;
    // The geometry keys default to the current member values, so absent keys keep -1 and 0, which
    // mean "the window's own".
    Top = ini.ReadInteger(s, "Top", Top);
    Left = ini.ReadInteger(s, "Left", Left);
    Height = ini.ReadInteger(s, "Height", Height);
    Width = ini.ReadInteger(s, "Width", Width);
    PixelsPerInch = ini.ReadInteger(s, "PixelsPerInch", PixelsPerInch);
    Split = ini.ReadString(s, "Split", "");
    Source = ini.ReadString(s, "Source", "");
    Target = ini.ReadString(s, "Target", defaultTarget);
    Mode = ModeOf(ini.ReadInteger(s, "Mode", rmWholeDir));
    ReadProtected = ini.ReadBool(s, "ReadProtected", true);
    ArchiveBit = ini.ReadBool(s, "ArchiveBit", false);
    Unpack = ini.ReadInteger(s, "Unpack", 0);
    SubDirs = ini.ReadBool(s, "SubDirs", true);
    EmptyDirs = ini.ReadBool(s, "EmptyDirs", false);
    // Timespan is kept within 1..7200 seconds (0 becomes 1, 10000 becomes 7200) and BakCopies
    // within 0..2.
    Timespan = std::clamp(ini.ReadInteger(s, "Timespan", 2), 1, 7200);
    IgnoreDst = ini.ReadBool(s, "IgnoreDst", false);
    BakCopies = std::clamp(ini.ReadInteger(s, "BakCopies", 0), 0, 2);
    BakSuffix = ini.ReadString(s, "BakSuffix", "bak-#");
    BakDate = ini.ReadInteger(s, "BakDate", 0);
    RestoreDate = ini.ReadInteger(s, "RestoreDate", 0);
    SubDirMask = ini.ReadString(s, "SubDirMask", "*.*");
    DriveID = ini.ReadString(s, "DriveID", "");
    FilterMode = ini.ReadInteger(s, "FilterMode", 0);
    Filter = ini.ReadString(s, "Filter", "");
    ZipDir = ini.ReadBool(s, "ZipDir", false);
    LastZipArchive = ini.ReadString(s, "LastZipArchive", "");
    // The 4 MiB default applies when the key is absent; a smaller saved value is raised to 65536.
    BufferSize = std::max<int64_t>(ini.ReadInt64(s, "BufferSize", 4194304), 65536);
}

void TRestoreConfig::Write(TMemIniFile& ini) const {
    const char* s = kConfigSection;
    ini.WriteInteger(s, "Top", Top);
    ini.WriteInteger(s, "Left", Left);
    ini.WriteInteger(s, "Height", Height);
    ini.WriteInteger(s, "Width", Width);
    ini.WriteInteger(s, "PixelsPerInch", PixelsPerInch);
    ini.WriteString(s, "Split", Split);
    ini.WriteString(s, "Source", Source);
    ini.WriteString(s, "Target", Target);
    ini.WriteInteger(s, "Mode", Mode);
    ini.WriteBool(s, "ReadProtected", ReadProtected);
    ini.WriteBool(s, "ArchiveBit", ArchiveBit);
    ini.WriteInteger(s, "Unpack", Unpack);
    ini.WriteBool(s, "SubDirs", SubDirs);
    ini.WriteBool(s, "EmptyDirs", EmptyDirs);
    ini.WriteInteger(s, "Timespan", Timespan);
    ini.WriteBool(s, "IgnoreDst", IgnoreDst);
    ini.WriteInteger(s, "BakCopies", BakCopies);
    ini.WriteString(s, "BakSuffix", BakSuffix);
    ini.WriteInteger(s, "BakDate", BakDate);
    ini.WriteInteger(s, "RestoreDate", RestoreDate);
    ini.WriteString(s, "SubDirMask", SubDirMask);
    ini.WriteString(s, "DriveID", DriveID);
    ini.WriteInteger(s, "FilterMode", FilterMode);
    ini.WriteString(s, "Filter", Filter);
    ini.WriteBool(s, "ZipDir", ZipDir);
    ini.WriteString(s, "LastZipArchive", LastZipArchive);
    ini.WriteInt64(s, "BufferSize", BufferSize);
}

int SplitPixels(const std::string& text, int panelWidth) {
    // The default is 800 per mille: a panel 500 wide gives 400.
    const int fallback = panelWidth * kDefaultPerMille / 1000;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [next, ec] = std::from_chars(text.data(), end, value);
    // Text that does not start with an integer, including empty text, gives the default.
    if (ec != std::errc())
        return fallback;
    // Any other text after the number is ignored, and the number is taken as pixels. With width
    // 600, "750‰" gives 450 and "300" gives 300.
    const bool perMille = std::string(next, end) == kPerMille;
    const int pixels = perMille ? panelWidth * value / 1000 : value;
    // Integer form of the range check, from half to four fifths of the panel: width 600 accepts
    // 300..480, so 250 or 500 give 480.
    if (pixels * 2 < panelWidth || pixels * 5 > panelWidth * 4)
        return fallback;
    return pixels;
}

std::string SplitText(int pixels, int panelWidth) {
    if (panelWidth <= 0)
        return {};
    // Integer division truncates: 450 of 600 gives "750‰". A panel width of 0 or less gives empty
    // text, which SplitPixels reads as the default.
    return std::to_string(pixels * 1000 / panelWidth) + kPerMille;
}

std::vector<std::string> ReadHistory(const TMemIniFile& ini, const std::string& section) {
    std::vector<std::string> history;
    for (int i = 0; i < kHistoryMax; ++i) {
        std::string entry = ini.ReadString(section, "History" + std::to_string(i), "");
        // Reading stops at the first empty or missing entry, so any entries after a gap are not
        // read.
        if (entry.empty())
            break;
        history.push_back(std::move(entry));
    }
    return history;
}

void WriteHistory(TMemIniFile& ini, const std::string& section,
                  const std::vector<std::string>& history) {
    // The section is erased first so that entries beyond the new count, left from a longer list,
    // do not survive.
    ini.EraseSection(section);
    const size_t count = std::min<size_t>(history.size(), kHistoryMax);
    for (size_t i = 0; i < count; ++i)
        ini.WriteString(section, "History" + std::to_string(i), history[i]);
}

void AddHistoryEntry(std::vector<std::string>& history, const std::string& entry) {
    if (entry.empty())
        return;
    // Erasing an equal entry first (case-sensitive) means re-adding an existing entry moves it to
    // the top without dropping another. With 8 entries, a new one drops the last and the list
    // stays at 8. Only one entry is dropped, so a longer list loaded from the file stays at its
    // length.
    std::erase(history, entry);
    if (history.size() >= static_cast<size_t>(kHistoryDropDown))
        history.pop_back();
    history.insert(history.begin(), entry);
}

} // namespace tx
