#pragma once
// Helpers of the harnesses: the input as a file of the harness's own (one per process).

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace tx::fuzz {

// A path below /tmp that belongs to this process: "/tmp/<harness>_<pid><suffix>".
inline std::string OwnPath(const std::string& harness, const std::string& suffix) {
    return "/tmp/" + harness + "_" + std::to_string(::getpid()) + suffix;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace tx::fuzz
