/*
 * Folds text to lower case for comparisons that ignore case. Pure ASCII text is lowered byte by
 * byte. Other text is converted to UTF-16, folded one code unit at a time for the Latin-1, Latin
 * Extended-A, Greek and Cyrillic capitals, and converted back. SameText compares the folded forms,
 * so it and LowerCaseUtf8 always agree.
 */
#include "platform/TextCase.h"

#include "platform/CodePages.h"

namespace tx {

namespace {

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Latin Extended-A pairs upper/lower case as even/odd code, with the run
// U+0139..U+0148 and U+0179..U+017E pairing odd/even instead.
char16_t LatinExtendedLower(char16_t c) {
    bool oddUpper = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    // These code points are returned unchanged instead of being paired by even or odd value.
    if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F)
        return c;
    if (c == 0x0178)
        return 0x00FF;
    // Example: U+0100 lies outside the odd runs and is even, so it counts as upper and gives
    // U+0101. U+0139 lies in an odd run and is odd, so it gives U+013A.
    bool upper = oddUpper ? (c & 1) != 0 : (c & 1) == 0;
    return upper ? static_cast<char16_t>(c + 1) : c;
}

char16_t FoldChar(char16_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
    // Latin-1 capitals sit 32 below their lower forms. U+00D7, the multiplication sign, is left
    // out.
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x0100 && c <= 0x017F)
        return LatinExtendedLower(c);
    // Greek capitals sit 32 below their lower forms. U+03A2 is skipped.
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x0410 && c <= 0x042F)
        return static_cast<char16_t>(c + 32);
    // These Cyrillic capitals map 80 ahead, for example U+0401 to U+0451.
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 80);
    return c;
}

} // namespace

std::string LowerCaseUtf8(std::string_view utf8) {
    // ASCII-only text skips the UTF-16 round trip.
    if (IsAscii(utf8)) {
        std::string out(utf8);
        for (char& c : out)
            c = AsciiLower(c);
        return out;
    }
    std::u16string wide = Utf8ToUtf16(utf8);
    for (char16_t& c : wide)
        c = FoldChar(c);
    return Utf16ToUtf8(wide);
}

bool SameText(std::string_view a, std::string_view b) {
    if (IsAscii(a) && IsAscii(b)) {
        // ASCII lowering keeps the length, so texts of different sizes can never match.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i]) != AsciiLower(b[i]))
                return false;
        return true;
    }
    return LowerCaseUtf8(a) == LowerCaseUtf8(b);
}

} // namespace tx
