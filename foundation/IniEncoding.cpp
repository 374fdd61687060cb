/*
 * Converts INI file bytes to UTF-8 and back. When decoding, a byte-order mark decides first, the
 * requested encoding decides next, and for ieAuto the choice is between UTF-8 and Windows-1252.
 * 'used' reports the encoding that was applied, which EncodeIniText accepts to write the same form
 * back.
 */
#include "foundation/IniEncoding.h"

#include "platform/CodePages.h"

#include <algorithm>

namespace tx {

namespace {

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    // Bytes are taken in pairs, so an odd trailing byte is ignored: 5 bytes give 2 units.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        // Little-endian puts the second byte high: bytes 0x41 0x00 give unit 0x0041.
        units[i] = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    return Utf16ToUtf8(units);
}

std::string EncodeUtf16(std::string_view utf8, bool bigEndian) {
    std::u16string units = Utf8ToUtf16(utf8);
    // The output always starts with the mark of the chosen byte order, followed by each unit in
    // that order.
    std::string out(bigEndian ? kBomUtf16BE : kBomUtf16LE);
    out.reserve(out.size() + units.size() * 2);
    for (char16_t u : units) {
        char hi = static_cast<char>(u >> 8);
        char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string DecodeUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    // Only invalid input is converted through UTF-16 and back; valid input is returned unchanged.
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

std::string DecodeWithoutBom(std::string_view bytes, TIniEncoding requested, TIniEncoding& used) {
    switch (requested) {
    case ieUtf16LE:
    case ieUtf16BE:
        used = requested;
        return DecodeUtf16(bytes, requested == ieUtf16BE);
    case ieUtf8:
    case ieUtf8Bom:
        // A requested ieUtf8Bom without the mark is read as UTF-8 and reported as ieUtf8.
        used = ieUtf8;
        return DecodeUtf8(bytes);
    case ieAnsi:
        used = ieAnsi;
        return Win1252ToUtf8(bytes);
    case ieAuto:
        break;
    }
    used = IsValidUtf8(bytes) ? ieUtf8 : ieAnsi;
    return used == ieUtf8 ? std::string(bytes) : Win1252ToUtf8(bytes);
}

} // namespace

std::string DecodeIniBytes(std::string_view bytes, TIniEncoding requested, TIniEncoding& used) {
    std::string text;
    // The UTF-8 mark is tested first; the two UTF-16 marks differ in their first byte, so their
    // order does not matter.
    if (bytes.starts_with(kBomUtf8)) {
        used = ieUtf8Bom;
        text = DecodeUtf8(bytes.substr(kBomUtf8.size()));
    } else if (bytes.starts_with(kBomUtf16LE)) {
        used = ieUtf16LE;
        text = DecodeUtf16(bytes.substr(2), false);
    } else if (bytes.starts_with(kBomUtf16BE)) {
        used = ieUtf16BE;
        text = DecodeUtf16(bytes.substr(2), true);
    } else {
        text = DecodeWithoutBom(bytes, requested, used);
    }
    // Every NUL is removed after decoding, whatever the encoding.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

std::string EncodeIniText(std::string_view utf8, TIniEncoding encoding) {
    switch (encoding) {
    case ieAnsi:
        return Utf8ToWin1252(utf8);
    case ieUtf8Bom:
        return std::string(kBomUtf8) + std::string(utf8);
    case ieUtf16LE:
    case ieUtf16BE:
        return EncodeUtf16(utf8, encoding == ieUtf16BE);
    case ieAuto:
    case ieUtf8:
        break;
    }
    return std::string(utf8);
}

} // namespace tx
