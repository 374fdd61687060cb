#pragma once
// Generated test data.

#include <cstdint>
#include <string>

namespace tx::test {

// Mixed text that compresses like real documents: words, numbers and line breaks.
inline std::string SampleText(size_t size, uint32_t seed = 1) {
    static const char* words[] = {"backup",   "file",   "mail", "profile", "restore", "gzip",
                                  "archive",  "folder", "the",  "of",      "and",     "2024",
                                  "Tresorix", "zip",    "data", "copy"};
    std::string out;
    out.reserve(size + 16);
    uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        out += words[(x >> 16) % 16];
        out += (x >> 8) % 11 == 0 ? '\n' : ' ';
        if ((x >> 4) % 7 == 0)
            out += std::to_string(x % 100000);
    }
    out.resize(size);
    return out;
}

// Bytes that do not compress.
inline std::string RandomBytes(size_t size, uint32_t seed = 42) {
    std::string out(size, '\0');
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

} // namespace tx::test
