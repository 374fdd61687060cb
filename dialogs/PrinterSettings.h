#pragma once
// How the log viewer prints: printer, margins, font and orientation. Every program reads
// them at start from section "Printer" of its settings file; nothing writes them.

#include <string>

namespace tx {

enum TPrinterOrientation { poPortrait, poLandscape };

// Page margins in tenths of a millimetre.
struct TMarginRect {
    int Left = 200;
    int Top = 150;
    int Right = 100;
    int Bottom = 150;
};

struct TPrinterSettings {
    std::string PrtName; // empty: the system's default printer
    TMarginRect Margins;
    std::string FontName = "Courier New";
    int FontSize = 10;      // points
    unsigned FontStyle = 0; // TFontStyle bits: bold 1, italic 2, underline 4, strike 8
    TPrinterOrientation Orientation = poPortrait;
};

void DefaultPrinterSettings(TPrinterSettings& settings);

// Remembers iniName as the file of the viewer's view settings (window place and font);
// when iniName and section are both non-empty, reads the settings from that section.
void LoadPrinterSettings(const std::string& iniName, const std::string& section,
                         TPrinterSettings& settings);

// The file last given to LoadPrinterSettings.
const std::string& ViewSettingsFile();

} // namespace tx
