#pragma once
// Conversions between UTF-8 and the single-byte code pages that stored files use:
// Windows-1252 (passwords, names in gzip headers and profiles.ini without BOM)
// and code page 437 (zip entry names without the UTF-8 flag).

#include <string>
#include <string_view>

namespace tx {

std::string Win1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 form become '?'; ok (when given) tells whether all fit.
std::string Utf8ToWin1252(std::string_view utf8, bool* ok = nullptr);

std::string Cp437ToUtf8(std::string_view bytes);
std::string Utf8ToCp437(std::string_view utf8, bool* ok = nullptr);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// UTF-16 (as code units) <-> UTF-8; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace tx
