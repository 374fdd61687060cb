/*
 * Supplies the code pages the log viewer offers and decodes file bytes into UTF-8 piece by piece.
 * The table maps code page numbers to iconv names. AvailableCodePages keeps the entries this
 * system's iconv can open. TTextDecoder converts Windows-1252 and CP437 with the suite's own
 * tables and the rest through one iconv descriptor. FPending carries an unfinished multi-byte
 * sequence over to the next Decode call.
 */
#include "dialogs/LogDecoder.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <cerrno>

namespace tx {

namespace {

// iconv_open's failure value; it also marks a decoder that holds no iconv descriptor.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Even the two entries that Decode handles without iconv are listed by AvailableCodePages only
// when iconv can open their names.
const TCodePageInfo kCodePages[] = {
    {kCpOem, "CP437", "OEM United States"},
    {850, "CP850", "OEM Multilingual Latin I"},
    {1200, "UTF-16LE", "Unicode (UTF-16 LE)"},
    {1201, "UTF-16BE", "Unicode (UTF-16 BE)"},
    {1250, "WINDOWS-1250", "Central European (Windows)"},
    {1251, "WINDOWS-1251", "Cyrillic (Windows)"},
    {kCpAnsi, "WINDOWS-1252", "Western European (Windows)"},
    {28591, "ISO-8859-1", "Western European (ISO)"},
    {28592, "ISO-8859-2", "Central European (ISO)"},
    {28605, "ISO-8859-15", "Latin 9 (ISO)"},
    {kCpUtf8, "UTF-8", "Unicode (UTF-8)"},
};

const TCodePageInfo* Find(unsigned codePage) {
    for (const TCodePageInfo& info : kCodePages)
        if (info.Number == codePage)
            return &info;
    // Unlisted numbers leave the decoder without iconv, so its Decode returns false.
    return nullptr;
}

bool IconvKnows(const char* name) {
    // Opens a converter only to test that iconv knows the name, then closes it at once.
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == kNoIconv)
        return false;
    iconv_close(cd);
    return true;
}

bool StartsWith(std::string_view head, std::string_view mark) {
    // substr clamps to the head's length, so a head shorter than the mark compares unequal.
    return head.substr(0, mark.size()) == mark;
}

} // namespace

const std::vector<TCodePageInfo>& AvailableCodePages() {
    // The static is built once, on the first call, so iconv is probed once per process; the order
    // follows kCodePages.
    static const std::vector<TCodePageInfo> list = [] {
        std::vector<TCodePageInfo> found;
        for (const TCodePageInfo& info : kCodePages)
            if (IconvKnows(info.IconvName))
                found.push_back(info);
        return found;
    }();
    return list;
}

TByteOrderMark DetectByteOrderMark(std::string_view head) {
    for (unsigned cp : {kCpUtf8, kCpUtf16LE, kCpUtf16BE})
        if (size_t length = ByteOrderMarkLength(cp, head))
            return {cp, length};
    return {};
}

size_t ByteOrderMarkLength(unsigned codePage, std::string_view head) {
    std::string_view mark;
    if (codePage == kCpUtf8)
        mark = "\xEF\xBB\xBF";
    else if (codePage == kCpUtf16LE)
        mark = "\xFF\xFE";
    else if (codePage == kCpUtf16BE)
        mark = "\xFE\xFF";
    // Code pages without a mark give 0, and so does a head too short to hold the mark.
    return !mark.empty() && StartsWith(head, mark) ? mark.size() : 0;
}

TTextDecoder::TTextDecoder(unsigned codePage) : FCodePage(codePage), FIconv(kNoIconv) {
    // ANSI and OEM keep FIconv at kNoIconv; Decode handles them before it tests FIconv.
    if (codePage == kCpAnsi || codePage == kCpOem)
        return;
    if (const TCodePageInfo* info = Find(codePage))
        FIconv = iconv_open("UTF-8", info->IconvName);
}

TTextDecoder::~TTextDecoder() {
    if (FIconv != kNoIconv)
        iconv_close(FIconv);
}

bool TTextDecoder::Decode(std::string_view bytes, bool last, std::string& out) {
    // Every byte is a character in these two; the suite's own tables decode them.
    if (FCodePage == kCpAnsi) {
        out += Win1252ToUtf8(bytes);
        return true;
    }
    if (FCodePage == kCpOem) {
        out += Cp437ToUtf8(bytes);
        return true;
    }
    if (FIconv == kNoIconv)
        return false;
    // The new bytes are appended after the tail left from the last call, so a sequence split
    // across two reads converts whole.
    FPending.append(bytes);
    char* in = FPending.data();
    size_t inLeft = FPending.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        // iconv advances in and shrinks inLeft as it converts. Whatever it wrote is appended even
        // when it stops with an error.
        const size_t rc = iconv(FIconv, &in, &inLeft, &o, &outLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        // E2BIG means the buffer filled; its contents are already in out, so the loop continues
        // with the remaining input.
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL && !last)
            break; // the rest of a sequence comes with the next piece
        // An invalid sequence, or an incomplete one on the last piece, fails; output appended
        // before the failure stays in out.
        return false;
    }
    // Keeps only the unconverted tail. For example, with 5 pending bytes whose last 2 begin a
    // 3-byte sequence, 3 are erased and 2 wait for the next call.
    FPending.erase(0, FPending.size() - inLeft);
    return true;
}

} // namespace tx
