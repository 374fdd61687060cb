#pragma once
// Sizes as people read them: "512 B", "1.50 KiB", "12.3 MiB", "640 GiB".

#include <cstdint>
#include <string>

namespace tx {

// Below 1,024 bytes the integer and " B"; else divided by 1,024 (up to three times)
// until below 1,024, with two decimals below 10, one below 100 and none from 100 on
// (always two in GiB), using the locale's decimal separator.
std::string ByteSizeText(int64_t bytes);

} // namespace tx
