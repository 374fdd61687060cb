#pragma once
// Text encodings of INI files: decoding a file's bytes to UTF-8 and encoding back.

#include <string>
#include <string_view>

namespace tx {

enum TIniEncoding {
    ieAuto,    // reading only: UTF-8 when the bytes are valid UTF-8, else Windows-1252
    ieAnsi,    // Windows-1252, no byte-order mark
    ieUtf8,    // UTF-8 without byte-order mark
    ieUtf8Bom, // UTF-8 with byte-order mark
    ieUtf16LE, // UTF-16 little-endian with byte-order mark
    ieUtf16BE, // UTF-16 big-endian with byte-order mark
};

// Decodes file bytes to UTF-8. A byte-order mark always decides the encoding; without
// one, 'requested' does. 'used' receives the encoding that was applied. The result is
// always valid UTF-8 without NUL characters: malformed sequences become U+FFFD, a
// trailing odd byte of UTF-16 is dropped.
std::string DecodeIniBytes(std::string_view bytes, TIniEncoding requested, TIniEncoding& used);

// Encodes UTF-8 text for a file, with the byte-order mark the encoding carries;
// ieAuto writes UTF-8 without mark.
std::string EncodeIniText(std::string_view utf8, TIniEncoding encoding);

} // namespace tx
