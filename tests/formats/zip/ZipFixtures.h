#pragma once
// Small archives for the zip tests, made by our writer, and byte patches that damage
// them in one chosen place.

#include "formats/zip/TZipWrite.h"
#include "formats/zip/ZipRecords.h"
#include "tests/common/TempDir.h"

#include <string>
#include <vector>

namespace tx::test {

struct FixtureEntry {
    std::string name;
    std::string data;
    bool compress = true;
};

inline void WriteArchive(const std::string& path, const std::vector<FixtureEntry>& entries,
                         const std::string& password = {}, bool encryptNames = false,
                         uint64_t segmentSize = 0) {
    TZipWrite zip(path, password, 3, encryptNames, segmentSize);
    for (const auto& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip.AddDirectory(e.name);
            continue;
        }
        TZipEntryOptions options;
        options.Compress = e.compress;
        options.DosTime = 0x5A8C6D2F; // 2025-04-12 13:41:30
        zip.AddBytes(e.name, e.data, options);
    }
    zip.Close();
}

// Bytes that deflate poorly, so that sizes stay predictable.
inline std::string NoiseBytes(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

inline void PatchFile(const std::string& path, size_t offset, const std::string& bytes) {
    std::string all = ReadBytes(path);
    all.replace(offset, bytes.size(), bytes);
    WriteBytes(path, all);
}

inline std::string Le16(uint16_t v) {
    std::string s;
    ZipFormat::Put16(s, v);
    return s;
}

inline std::string Le32(uint32_t v) {
    std::string s;
    ZipFormat::Put32(s, v);
    return s;
}

// Offset of the first central header (the end record's directory offset).
inline size_t CentralOffset(const std::string& path) {
    std::string all = ReadBytes(path);
    return ZipFormat::Get32(reinterpret_cast<const unsigned char*>(all.data()) + all.size() - 6);
}

} // namespace tx::test
