#pragma once
// Decoding a text file's bytes in pieces, as the log viewer reads it: the code pages it
// offers, the byte-order marks it recognises, and a decoder that keeps a multi-byte
// sequence split between two pieces for the next one. No Qt.

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

namespace tx {

inline constexpr unsigned kCpUtf8 = 65001;
inline constexpr unsigned kCpUtf16LE = 1200;
inline constexpr unsigned kCpUtf16BE = 1201;
inline constexpr unsigned kCpAnsi = 1252; // the ANSI code page of the suite
inline constexpr unsigned kCpOem = 437;

struct TCodePageInfo {
    unsigned Number;
    const char* IconvName;
    const char* Name; // English, translated where shown
};

// The code pages the viewer offers that this system's iconv can decode.
const std::vector<TCodePageInfo>& AvailableCodePages();

struct TByteOrderMark {
    unsigned CodePage = 0; // 0: none
    size_t Length = 0;
};

// The byte-order mark at the start of head (UTF-8, UTF-16 LE or BE), if any.
TByteOrderMark DetectByteOrderMark(std::string_view head);

// The length of codePage's own byte-order mark at the start of head, else 0.
size_t ByteOrderMarkLength(unsigned codePage, std::string_view head);

class TTextDecoder {
public:
    explicit TTextDecoder(unsigned codePage);
    ~TTextDecoder();
    TTextDecoder(const TTextDecoder&) = delete;
    TTextDecoder& operator=(const TTextDecoder&) = delete;

    // Appends the UTF-8 form of bytes to out. A sequence cut at the end of bytes waits for
    // the next call; with last it is an error. False when the bytes are not text in the
    // code page (or the code page is unknown here).
    bool Decode(std::string_view bytes, bool last, std::string& out);

private:
    unsigned FCodePage;
    iconv_t FIconv; // (iconv_t)-1 for the code pages decoded without iconv
    std::string FPending;
};

} // namespace tx
