#pragma once
// The light and the dark look of the programs. The dark one is Qt's Fusion style with a
// dark palette; the light one is the style and palette the desktop gave the program.

namespace tx {

// True when the program is to look dark: always with its "dark" switch, otherwise when
// the setting DarkMode is on and the desktop prefers dark colours.
bool UseDarkStyle(bool darkSwitch, bool darkMode, bool desktopDark);

// True when the desktop asks applications for dark colours.
bool DesktopPrefersDark();

// Switches the application to the dark or the light look; nothing happens when that
// look is already active. Needs the QApplication.
void ApplyAppStyle(bool dark);

bool DarkStyleActive();

} // namespace tx
