/*
 * Reads the log viewer's print settings from an ini section and remembers the ini file name in a
 * function-local static, so later calls to ViewSettingsFile return it.
 */
#include "dialogs/PrinterSettings.h"

#include "foundation/IniFileUtils.h"

namespace tx {

namespace {

// Created on first use and shared by LoadPrinterSettings and ViewSettingsFile.
std::string& IniOfViewSettings() {
    static std::string name;
    return name;
}

} // namespace

void DefaultPrinterSettings(TPrinterSettings& settings) {
    settings = TPrinterSettings{};
}

void LoadPrinterSettings(const std::string& iniName, const std::string& section,
                         TPrinterSettings& settings) {
    // Stored before the empty check, so even an empty name replaces the remembered file.
    IniOfViewSettings() = iniName;
    // With either part empty, settings keep whatever values they had.
    if (iniName.empty() || section.empty())
        return;
    const TPrinterSettings defaults;
    const TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(iniName);
    settings.PrtName = ini.ReadString(section, "Printer", defaults.PrtName);
    settings.Margins.Top = ini.ReadInteger(section, "TopMargin", defaults.Margins.Top);
    settings.Margins.Bottom = ini.ReadInteger(section, "BottomMargin", defaults.Margins.Bottom);
    settings.Margins.Left = ini.ReadInteger(section, "LeftMargin", defaults.Margins.Left);
    settings.Margins.Right = ini.ReadInteger(section, "RightMargin", defaults.Margins.Right);
    settings.FontName = ini.ReadString(section, "FontName", defaults.FontName);
    settings.FontSize = ini.ReadInteger(section, "FontSize", defaults.FontSize);
    // Only the four style bits survive; for example 21 becomes 5, bold and underline.
    settings.FontStyle = static_cast<unsigned>(ini.ReadInteger(section, "FontStyle", 0)) & 15u;
    // Any stored value but 1 gives portrait.
    settings.Orientation =
        ini.ReadInteger(section, "Orientation", 0) == 1 ? poLandscape : poPortrait;
}

const std::string& ViewSettingsFile() {
    return IniOfViewSettings();
}

} // namespace tx
