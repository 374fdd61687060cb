/*
 * Converts zip entry names between stored bytes and UTF-8, and derives segment file names.
 * DecodeZipName picks UTF-8 or code page 437 from flag bit 11, whether the bytes are valid UTF-8,
 * and the host. It turns backslashes into "/" where they are delimiters and can cut a leading
 * drive. EncodeZipName goes the other way and reports whether bit 11 must be set.
 */
#include "formats/zip/ZipNames.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tx {

std::string DecodeOemName(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t start = 0;
    // The loop runs one past the end so the last run of ordinary bytes is flushed: for "a\x14b" it
    // converts "a" and appends the pilcrow, then at i == 3 converts "b".
    for (size_t i = 0; i <= bytes.size(); ++i) {
        bool special = i < bytes.size() && (bytes[i] == '\x14' || bytes[i] == '\x15');
        if (i < bytes.size() && !special)
            continue;
        out += Cp437ToUtf8(bytes.substr(start, i - start));
        if (special)
            out += bytes[i] == '\x14' ? "\xC2\xB6" : "\xC2\xA7";
        start = i + 1;
    }
    return out;
}

namespace {

bool IsDelimiter(char c) {
    return c == '/';
}

// Drops "X:/" or "//server/share/" and then every leading delimiter.
std::string_view WithoutDrive(std::string_view name) {
    // For example, "C:/x" loses "C:" here and "/" below, giving "x"; "//srv/share/a/b" loses "//",
    // then "srv/" and "share/", giving "a/b".
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        name.remove_prefix(2);
    else if (name.size() >= 2 && IsDelimiter(name[0]) && IsDelimiter(name[1])) {
        name.remove_prefix(2);
        for (int part = 0; part < 2; ++part) {
            size_t cut = name.find('/');
            name.remove_prefix(cut == std::string_view::npos ? name.size() : cut + 1);
        }
    }
    while (!name.empty() && IsDelimiter(name[0]))
        name.remove_prefix(1);
    return name;
}

} // namespace

bool IsOemHost(uint16_t madeBy) {
    int host = madeBy >> 8;
    return host == 0 || host == 6 || host == 11 || host == 14;
}

std::string DecodeZipName(std::string_view bytes, uint16_t flags, bool stripDrive, bool oemHost) {
    bool flagged = (flags & 0x0800) != 0;
    bool asStored = flagged ? IsValidUtf8(bytes) : !oemHost;
    std::string name = asStored ? std::string(bytes) : DecodeOemName(bytes);
    if (oemHost || !asStored)
        std::replace(name.begin(), name.end(), '\\', '/');
    if (stripDrive) // what WithoutDrive keeps is the end of the name
        name.erase(0, name.size() - WithoutDrive(name).size());
    return name;
}

std::string DecodeLocalZipName(std::string_view bytes, uint16_t flags) {
    return DecodeZipName(bytes, IsValidUtf8(bytes) ? flags | 0x0800 : flags, false, true);
}

std::string EncodeZipName(std::string_view utf8, bool& isUtf8) {
    bool fits = true;
    for (char16_t c : Utf8ToUtf16(utf8)) {
        bool printable =
            c < 0x100 && c != 0x14 && c != 0x15 && (c < 0x80 || c > 0x9F) && c != 0xA7 && c != 0xB6;
        fits = fits && printable;
    }
    // Utf8ToCp437 can still clear fits, and then the UTF-8 bytes are returned with isUtf8 set.
    std::string oem = fits ? Utf8ToCp437(utf8, &fits) : std::string();
    isUtf8 = !fits;
    return fits ? oem : std::string(utf8);
}

std::string SegmentFileName(const std::string& zipName, unsigned segment) {
    size_t slash = zipName.find_last_of('/');
    size_t dot = zipName.find_last_of('.');
    std::string stem = zipName;
    // Only a dot after the last slash starts an extension: "d/b.zip" with segment 0 gives
    // "d/b.z01", while "a.b/c" gives "a.b/c.z01".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.resize(dot);
    char ext[16];
    std::snprintf(ext, sizeof ext, ".z%.2u", segment + 1);
    return stem + ext;
}

} // namespace tx
