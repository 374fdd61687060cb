/*
 * Picks the zero, one or many form of each count text, with the many form formatted as an unsigned
 * number.
 */
#pragma once
// Count texts shared by the restore runs and scans.

#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <string>

namespace tx::Internal {

inline std::string FilesText(size_t n) {
    if (n == 0)
        return _("No files");
    if (n == 1)
        return _("1 file");
    // A size_t count is cast to unsigned for the %u format.
    return SafeFormat(_("%u files"), {static_cast<unsigned>(n)});
}

inline std::string ErrorsText(unsigned errors) {
    if (errors == 0)
        return _("No errors");
    if (errors == 1)
        return _("1 error");
    return SafeFormat(_("%u errors"), {errors});
}

inline std::string CopiedText(unsigned n) {
    if (n == 0)
        return _("No files copied");
    if (n == 1)
        return _("1 file copied");
    return SafeFormat(_("%u files copied"), {n});
}

} // namespace tx::Internal
