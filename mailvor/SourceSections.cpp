/*
 * Builds the source sections of a backup job in a TMemIniFile. WriteSources writes "Dir000" for
 * the mail folder and "Dir001" for its calendar-data subfolder, both built from the fixed
 * key/value pairs that SourceValues supplies, and only the arguments vary between them.
 * WriteDirFilter writes the directory masks as numbered keys of a "DirFilter" section, followed by
 * their "Count". JobNumber pads the numbers in those key names to three digits.
 */
#include "formats/PathUtils.h"
#include "mailvor/JobSections.h"

#include <algorithm>

namespace tx::Internal {

namespace {

// The items of a "," separated list, empty ones included; at least one.
std::vector<std::string> SplitMasks(const std::string& masks) {
    // Example: "a,,b" gives "a", "", "b", and "" gives a single empty item.
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t end = masks.find(',', start);
        // For the last item, end is npos, and substr clamps the oversized length to the rest of
        // the string.
        items.push_back(masks.substr(start, end - start));
        if (end == std::string::npos)
            return items;
        start = end + 1;
    }
}

// The pairs are written in this order. Every key other than the parameters gets a fixed value.
TJobValues SourceValues(bool enabled, const std::string& source, int filterMode,
                        const std::string& filter, const std::string& exclude,
                        const std::string& dirFilter) {
    return {{"Enabled", enabled ? "1" : "0"},
            {"Source", source},
            {"Volume", ""},
            {"Regular", "0"},
            {"FilterMode", std::to_string(filterMode)},
            {"Filter", filter},
            {"ExtRegular", "0"},
            {"ExtFilterMode", "0"},
            {"ExtFilter", "*"},
            {"Attributes", "0"},
            {"SyncCount", "0"},
            {"BackupMode", "1"},
            {"Exclude", exclude},
            {"DirFilter", dirFilter},
            {"IncludeDirs", "0"},
            {"SubCount", "0"}};
}

} // namespace

void WriteValues(TMemIniFile& ini, std::string_view section, const TJobValues& values) {
    for (const auto& [key, value] : values)
        ini.WriteString(section, key, value);
}

// Left-pads with zeros to at least three digits: 7 gives "007" and 42 gives "042". Longer numbers
// stay as they are, so 1234 gives "1234".
std::string JobNumber(int n) {
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// Example: masks "a,b" gives Mask000=a, Mask001=b, Count=2. An empty string still writes Mask000
// as empty, with Count=1.
void WriteDirFilter(TMemIniFile& ini, const std::string& masks) {
    constexpr std::string_view kDirFilter = "DirFilter";
    std::vector<std::string> items = SplitMasks(masks);
    for (size_t n = 0; n < items.size(); ++n)
        ini.WriteString(kDirFilter, "Mask" + JobNumber(static_cast<int>(n)), items[n]);
    ini.WriteInteger(kDirFilter, "Count", static_cast<int>(items.size()));
}

void WriteSources(TMemIniFile& ini, const TBackupSettings& settings, const std::string& masks) {
    std::string filter = settings.ExcludedFiles;
    // The comma-separated excluded files become a "|" list, so "*.tmp,*.bak" turns into
    // "*.tmp|*.bak".
    std::replace(filter.begin(), filter.end(), ',', '|');
    WriteValues(ini, "Dir000",
                SourceValues(true, ExcludeTrailingPathDelimiter(settings.MailDir), 2, filter,
                             settings.ExcludedTypes, masks));
    // The calendar source takes every file: it carries no "Filter" at all.
    TJobValues calendar = SourceValues(
        settings.BackupCalendar, IncludeTrailingPathDelimiter(settings.MailDir) + "calendar-data",
        0, "", "", "backup");
    std::erase_if(calendar, [](const auto& value) { return value.first == "Filter"; });
    WriteValues(ini, "Dir001", calendar);
}

} // namespace tx::Internal
