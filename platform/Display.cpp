/*
 * Checks three environment variables in turn and reports a display when any of them is set and
 * non-empty.
 */
#include "platform/Display.h"

#include <cstdlib>
#include <initializer_list>

namespace tx {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

} // namespace tx
