#include "formats/TextFilter.h"

#include "formats/SafeFormat.h"
#include "platform/CodePages.h"
#include "platform/Translation.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>

namespace tx {
namespace Internal {

// One compiled PCRE2 pattern; an object that failed to compile holds no code.
class CompiledPattern {
public:
    CompiledPattern(const std::string& pattern, uint32_t options) {
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              options | PCRE2_UTF, &error_, &offset_, nullptr);
    }
    ~CompiledPattern() { pcre2_code_free(code_); }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    bool Valid() const { return code_ != nullptr; }

    // The engine's reason for rejecting the pattern and the offset where it did.
    std::string Error() const {
        PCRE2_UCHAR text[256];
        if (pcre2_get_error_message(error_, text, sizeof text) < 0)
            return std::to_string(error_);
        return SafeFormat(_("%s at offset %s"),
                          {reinterpret_cast<const char*>(text), std::to_string(offset_)});
    }

    // 1 match, 0 no match, -1 the engine failed.
    int Find(std::string_view subject) const {
        if (!code_)
            return -1;
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
        if (!data)
            return -1;
        int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                             PCRE2_NO_UTF_CHECK, data, nullptr);
        pcre2_match_data_free(data);
        if (rc >= 0)
            return 1;
        return rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
    }

private:
    pcre2_code* code_ = nullptr;
    int error_ = 0;
    PCRE2_SIZE offset_ = 0;
};

} // namespace Internal

namespace {

using Internal::CompiledPattern;

// The mask that lets every name pass. Assigned as a string, not as a literal, which
// GCC 12 at -O3 takes for an overlapping copy (-Wrestrict) inside std::string.
const std::string AllNames = "*";

// Names on disk need not be UTF-8: a byte that is no part of a valid sequence is
// taken as the Latin-1 character of that value, so that every name can be matched.
std::string ValidSubject(std::string_view text) {
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    size_t i = 0;
    while (i < text.size()) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC2 && c <= 0xF4)
            len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (len > 1 && i + len <= text.size() && IsValidUtf8(text.substr(i, len))) {
            out.append(text.substr(i, len));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            len = 1;
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            len = 1;
        }
        i += len;
    }
    return out;
}

// Reads the code point at text[i] of valid UTF-8 and advances i.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80)
        return c;
    int extra = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra && i < text.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return cp;
}

std::string HexChar(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(cp));
    return buf;
}

// Translates the set of a bracket expression starting after "["; returns false when
// the set is not closed or empty.
bool TranslateSet(std::string_view mask, size_t& i, std::string& out) {
    out += '[';
    if (i < mask.size() && mask[i] == '!') {
        out += '^';
        ++i;
    }
    bool any = false;
    while (i < mask.size() && mask[i] != ']') {
        out += HexChar(NextCodePoint(mask, i));
        if (i + 1 < mask.size() && mask[i] == '-' && mask[i + 1] != ']') {
            ++i;
            out += '-';
            out += HexChar(NextCodePoint(mask, i));
        }
        any = true;
    }
    if (i >= mask.size() || !any)
        return false;
    ++i;
    out += ']';
    return true;
}

// The anchored regular expression for a wildcard mask, or nullptr when the mask is
// not well formed.
std::shared_ptr<CompiledPattern> CompileMask(std::string_view mask) {
    if (!IsValidUtf8(mask))
        return nullptr;
    std::string re;
    size_t i = 0;
    while (i < mask.size()) {
        char c = mask[i];
        if (c == '*') {
            re += ".*";
            ++i;
        } else if (c == '?') {
            re += '.';
            ++i;
        } else if (c == '[') {
            ++i;
            if (!TranslateSet(mask, i, re))
                return nullptr;
        } else {
            re += HexChar(NextCodePoint(mask, i));
        }
    }
    auto compiled = std::make_shared<CompiledPattern>(re, PCRE2_CASELESS | PCRE2_DOTALL |
                                                              PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    if (!compiled->Valid())
        return nullptr;
    return compiled;
}

// The part of a name or mask after its last folder delimiter.
std::string_view LastPart(std::string_view s) {
    size_t slash = s.find_last_of("/\\");
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

bool HasExtension(std::string_view s) {
    return LastPart(s).find('.') != std::string_view::npos;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

std::string RegularExpressionError(const std::string& pattern) {
    CompiledPattern compiled(pattern, PCRE2_CASELESS);
    return compiled.Valid() ? std::string() : compiled.Error();
}

bool MatchesMask(std::string_view text, std::string_view mask, bool* legal) {
    auto compiled = CompileMask(mask);
    if (legal)
        *legal = compiled != nullptr;
    return compiled && compiled->Find(ValidSubject(text)) == 1;
}

TTextFilter::TTextFilter(bool isFileFilter, bool ignoreCase)
    : FIsFileFilter(isFileFilter), FIgnoreCase(ignoreCase) {
    Reset();
}

TTextFilter::~TTextFilter() = default;

void TTextFilter::Reset() {
    FRegExp = false;
    FMode = fmOff;
    FMask = AllNames;
    SetPattern(".");
    CompileMasks();
}

void TTextFilter::Assign(const TTextFilter& other) {
    FRegExp = other.FRegExp;
    FMode = other.FMode;
    FMask = other.FMask;
    FSep = other.FSep;
    SetPattern(other.FPattern);
    CompileMasks();
}

void TTextFilter::SetSeparator(const std::string& sep) {
    FSep = sep.empty() ? "|" : sep;
    CompileMasks();
}

std::string TTextFilter::Filter() const {
    return FRegExp ? FPattern : FMask;
}

void TTextFilter::SetPattern(const std::string& pattern) {
    FPattern = pattern;
    FRegex = std::make_shared<CompiledPattern>(pattern, FIgnoreCase ? PCRE2_CASELESS : 0);
}

void TTextFilter::SetFilter(const std::string& value) {
    if (FRegExp) {
        SetPattern(value.empty() ? "." : value);
        if (FRegex->Find("xyz") < 0) {
            SetPattern(".");
            throw EFilterError(_("Illegal regular expression!"));
        }
        return;
    }
    if (value.empty()) {
        FMask = AllNames;
    } else if (FIsFileFilter) {
        std::string joined;
        for (const std::string& m : SplitMasks(value)) {
            if (!joined.empty())
                joined += FSep;
            joined += HasExtension(m) ? m : m + ".*";
        }
        FMask = joined;
    } else {
        FMask = value;
    }
    CompileMasks();
    for (const Mask& m : FMasks) {
        if (!m.text.empty() && !m.compiled) {
            FMask = AllNames;
            CompileMasks();
            throw EFilterError(_("Illegal mask!"));
        }
    }
}

std::vector<std::string> TTextFilter::SplitMasks(std::string_view list) const {
    std::vector<std::string> masks;
    while (!list.empty()) {
        size_t pos = list.find(FSep);
        masks.emplace_back(list.substr(0, pos));
        list = pos == std::string_view::npos ? std::string_view{} : list.substr(pos + FSep.size());
    }
    return masks;
}

void TTextFilter::CompileMasks() {
    std::string_view list = FMask;
    FAllOf = !list.empty() && list.front() == '+';
    if (FAllOf)
        list.remove_prefix(1);
    FMasks.clear();
    for (std::string& text : SplitMasks(list)) {
        Mask m;
        m.negated = !text.empty() && text.front() == '!';
        m.text = m.negated ? text.substr(1) : text;
        if (!m.text.empty())
            m.compiled = CompileMask(m.text);
        FMasks.push_back(std::move(m));
    }
}

bool TTextFilter::MaskMatches(const Mask& mask, std::string_view text) const {
    if (!mask.compiled)
        return false;
    std::string subject = ValidSubject(text);
    if (mask.compiled->Find(subject) == 1)
        return true;
    // A name without extension is matched as the name with a trailing dot by masks
    // that end in "." ("*." selects such names) or ".*" (any or no extension).
    bool dotted = EndsWith(mask.text, ".") || EndsWith(mask.text, ".*");
    return FIsFileFilter && dotted && !HasExtension(text) &&
           mask.compiled->Find(subject + ".") == 1;
}

bool TTextFilter::MatchesFilter(std::string_view text) const {
    bool result = true;
    if (FMode == fmOff)
        return true;
    if (FRegExp) {
        result = FRegex->Find(ValidSubject(text)) == 1;
    } else {
        for (const Mask& m : FMasks) {
            if (m.text.empty())
                continue;
            bool outcome = MaskMatches(m, text) != m.negated;
            result = FAllOf ? (result && outcome) : outcome;
            if (FAllOf ? !result : result)
                break;
        }
    }
    return FMode == fmExclude ? !result : result;
}

} // namespace tx
