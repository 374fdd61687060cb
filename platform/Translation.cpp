/*
 * Keeps one process-wide table from English texts to translations, filled by reading GNU .mo
 * catalogs. LoadCatalogs builds one path per domain and calls LoadMoFile for each. LoadMoFile
 * reads the whole file, checks the magic word to learn the byte order, then walks the paired
 * original and translation descriptor tables. The _ function looks texts up in that table, and
 * ClearCatalogs empties it.
 */
#include "platform/Translation.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace tx {

namespace {

std::unordered_map<std::string, std::string>& Table() {
    // The table is built on the first call and shared by every function in this file.
    static std::unordered_map<std::string, std::string> table;
    return table;
}

uint32_t Word(const std::string& data, size_t offset, bool swap) {
    uint32_t v = 0;
    // Assembles the four bytes as a little-endian word. The swap then reverses them for files
    // written in the other byte order.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
    if (swap)
        v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    return v;
}

// The string that the descriptor at 'offset' (length, position) points to, if in range.
bool StringAt(const std::string& data, size_t offset, bool swap, std::string& out) {
    // The check is written as a subtraction so that a huge offset cannot overflow and pass as in
    // range.
    if (offset > data.size() || data.size() - offset < 8)
        return false;
    uint32_t length = Word(data, offset, swap);
    uint32_t position = Word(data, offset + 4, swap);
    // Rejects a string that would run past the end of the file. As above, a subtraction avoids
    // overflow from position plus length.
    if (position > data.size() || data.size() - position < length)
        return false;
    out.assign(data, position, length);
    return true;
}

} // namespace

std::string _(std::string_view english) {
    const auto& table = Table();
    // An empty table returns the English text without building a temporary key.
    if (!table.empty()) {
        auto it = table.find(std::string(english));
        // An entry with an empty translation also falls back to the English text.
        if (it != table.end() && !it->second.empty())
            return it->second;
    }
    return std::string(english);
}

void ClearCatalogs() {
    Table().clear();
}

bool LoadMoFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header needs five words: the magic, the revision, the count and two table offsets.
    if (data.size() < 20)
        return false;
    uint32_t magic = Word(data, 0, false);
    // The magic read in the other byte order means every later word must be swapped.
    bool swap = magic == 0xde120495u;
    if (magic != 0x950412deu && !swap)
        return false;
    uint32_t count = Word(data, 8, swap);
    uint32_t originals = Word(data, 12, swap);
    uint32_t translations = Word(data, 16, swap);
    for (uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        // The offsets are computed in size_t, so a large count times 8 cannot wrap a 32-bit value.
        if (!StringAt(data, originals + size_t{i} * 8, swap, key) ||
            !StringAt(data, translations + size_t{i} * 8, swap, value))
            return false;
        // A key seen again, in this catalog or a later one, takes the newer translation. A bad
        // descriptor returns false, but the entries stored before it stay in the table.
        if (!key.empty())
            Table()[key] = value;
    }
    return true;
}

int LoadCatalogs(const std::string& localeDir, const std::string& lang,
                 const std::vector<std::string>& domains) {
    int loaded = 0;
    for (const auto& domain : domains)
        if (LoadMoFile(localeDir + "/" + lang + "/LC_MESSAGES/" + domain + ".mo"))
            ++loaded;
    return loaded;
}

} // namespace tx
