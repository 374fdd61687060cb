/*
 * Formats a byte count as a short size with a binary unit and the locale's decimal separator.
 */
#include "restore/ByteSizeText.h"

#include <clocale>
#include <cstdio>

namespace tx {

std::string ByteSizeText(int64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    static const char* const units[] = {"KiB", "MiB", "GiB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    // At most three divisions happen, so sizes past GiB stay in GiB: 5 TiB gives 5120.00 GiB.
    while (unit < 2 && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // Example: 1,572,864 bytes divides twice to 1.5 in MiB; that is below 10, so it takes two
    // decimals, "1.50 MiB".
    int decimals = unit == 2 ? 2 : value < 10 ? 2 : value < 100 ? 1 : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text = buf;
    const char* point = std::localeconv()->decimal_point;
    size_t dot = text.find('.');
    if (dot != std::string::npos && point && *point)
        text.replace(dot, 1, point);
    return text + " " + units[unit];
}

} // namespace tx
