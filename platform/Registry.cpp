/*
 * Answers every registry lookup with the caller's default, because this system keeps no registry.
 */
#include "platform/Registry.h"

namespace tx {

std::string RegistryReadString(TRegistryHive, std::string_view, std::string_view,
                               std::string_view defaultValue) {
    return std::string(defaultValue);
}

} // namespace tx
