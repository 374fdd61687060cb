#pragma once
// Little-endian fields of zip records, read from a byte string.

#include <cstdint>
#include <string>

namespace tx::test {

inline uint64_t Le(const std::string& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)));
    return v;
}

} // namespace tx::test
