#pragma once
// Whether a program of this session can open windows at all.

namespace tx {

// True when the environment names a display (X11 or Wayland) or a Qt platform plugin, so
// that Qt can start; Qt ends the process when it finds none.
bool HasDisplay();

} // namespace tx
