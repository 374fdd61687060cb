/*
 * Gives each test its own fresh folder under the system temporary folder, made by mkdtemp and
 * removed with everything in it when the TempDir goes out of scope. The free helpers write and
 * read whole files as raw bytes and build repeatable sample text.
 */
#pragma once
// A fresh folder under the system's temporary folder, deleted with everything in it.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tx::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "txtest.XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer itself, so the pattern must be a writable
        // string and not a literal.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are restored first, so a test that took write or search rights from
        // the folder does not stop remove_all; the error_code overloads keep the destructor from
        // throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is disabled so that only one object ever deletes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Binary mode writes the bytes unchanged, with no newline translation; a failed open is not
// reported.
inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mixed text that compresses like real documents: words, numbers and line breaks.
inline std::string SampleText(size_t size, uint32_t seed = 1) {
    static const char* words[] = {"backup",   "file",   "mail", "profile", "restore", "gzip",
                                  "archive",  "folder", "the",  "of",      "and",     "2024",
                                  "Tresorix", "zip",    "data", "copy"};
    std::string out;
    out.reserve(size + 16);
    // The same seed always yields the same text, so a failing case can be reproduced exactly.
    uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        out += words[(x >> 16) % 16];
        out += (x >> 8) % 11 == 0 ? '\n' : ' ';
        if ((x >> 4) % 7 == 0)
            out += std::to_string(x % 100000);
    }
    // The last word usually runs past the requested size, so the text is cut to exactly size
    // bytes.
    out.resize(size);
    return out;
}

} // namespace tx::test
