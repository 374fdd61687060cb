/*
 * Maps stored backup file names to the names they restore under, and recognizes the engine's own
 * state files and security copies. Extension and security-copy checks ignore case. TBakRule turns
 * a suffix pattern into a fixed text and a wildcard mask at construction and uses both to find and
 * strip the suffix. StaysInside checks a relative path as text, while FolderLiesInside compares
 * canonical paths on the file system.
 */
#include "restore/NameMapping.h"

#include "formats/TextFilter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace tx {
namespace {

bool HasExtension(const std::string& name, const char* ext) {
    size_t n = strlen(ext);
    // Requiring name.size() > n keeps a bare ".gz" from matching, so the mapped name never becomes
    // empty.
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

std::string WithoutLast(const std::string& name, const char* ext) {
    return name.substr(0, name.size() - strlen(ext));
}

size_t FindNoCase(const std::string& text, const std::string& what) {
    if (what.empty() || what.size() > text.size())
        return std::string::npos;
    for (size_t i = 0; i + what.size() <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, what.c_str(), what.size()) == 0)
            return i;
    return std::string::npos;
}

} // namespace

TMappedName MapStoredName(const std::string& stored, bool unpackGz, bool unpackZip) {
    TMappedName m;
    m.Name = stored;
    // Each name takes at most one branch; ".enc" is stripped even with both switches off.
    if (unpackGz && HasExtension(stored, ".gz")) {
        m.Name = WithoutLast(stored, ".gz");
        m.Compressed = true;
    } else if (unpackGz && HasExtension(stored, ".gze")) {
        m.Name = WithoutLast(stored, ".gze");
        m.Compressed = m.Encrypted = true;
    } else if (unpackZip && HasExtension(stored, ".zip")) {
        m.Name = WithoutLast(stored, ".zip");
        m.ZipCompressed = true;
    } else if (HasExtension(stored, ".enc")) {
        m.Name = WithoutLast(stored, ".enc");
        m.Encrypted = true;
    }
    return m;
}

bool IsEngineStateFile(const std::string& name) {
    if (name == "$TimeStamp.txu")
        return true;
    // A copy cut short: the final name, "~txtmp." and 12 letters or digits.
    size_t mark = name.rfind("~txtmp.");
    return mark != std::string::npos && name.size() - mark == 7 + 12 &&
           std::all_of(name.begin() + static_cast<long>(mark) + 7, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

TBakRule::TBakRule(const std::string& suffixPattern) {
    // For "bak-#" the fixed text is "bak-" and the mask "*.bak-*"; a pattern without '#' is used
    // as the mask unchanged, even if it holds '%'.
    size_t cut = suffixPattern.find_first_of("#%");
    fixed_ = suffixPattern.substr(0, cut);
    mask_ = suffixPattern.find('#') != std::string::npos ? "*." + fixed_ + "*" : suffixPattern;
}

bool TBakRule::IsSecurityCopy(const std::string& name) const {
    return MatchesMask(name, mask_);
}

std::string TBakRule::Original(const std::string& name) const {
    if (!IsSecurityCopy(name))
        return name;
    // For "a.bak-1.txt", ".bak-" starts at 1 and the next '.' after it is at 7, giving "a" +
    // ".txt" = "a.txt".
    size_t start = FindNoCase(name, "." + fixed_);
    if (start == std::string::npos)
        return name;
    size_t end = name.find('.', start + 1 + fixed_.size());
    std::string original = name.substr(0, start);
    if (end != std::string::npos)
        original += name.substr(end);
    // A suffix at the very start of the name, as in ".bak-1", would map to nothing, so the name is
    // kept.
    return original.empty() ? name : original;
}

bool StaysInside(const std::string& relative) {
    // An embedded NUL is refused because the name would be cut short when handed to the system.
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos)
        return false;
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t next = relative.find('/', pos);
        if (next == std::string::npos)
            next = relative.size();
        // Only a whole ".." component fails, so "..a" and "a.." pass; a trailing '/' yields an
        // empty last component, which passes.
        if (relative.compare(pos, next - pos, "..") == 0)
            return false;
        pos = next + 1;
    }
    return true;
}

bool FolderLiesInside(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path inner = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    fs::path outer = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // folder must be a prefix of path component by component, so "/a/bc" is not inside "/a/b"; a
    // trailing separator on folder leaves an empty last component, which the second test accepts.
    auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end() || (std::next(end) == outer.end() && end->empty());
}

} // namespace tx
