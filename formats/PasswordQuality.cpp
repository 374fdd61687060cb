/*
 * Scores a password in one pass over its UTF-16 code units with blanks removed, counting classes,
 * same-class runs, repeats and inner digits and symbols. PasswordScore adds bonuses and subtracts
 * penalties from those counts, and QualityFromScore maps the score onto a percentage by a
 * saturating exponential curve. Only ASCII letters and digits get their own class; every other
 * code unit counts as a symbol.
 */
#include "formats/PasswordQuality.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tx {

namespace {

enum CharClass { Upper, Lower, Digit, Symbol };

CharClass ClassOf(char16_t ch) {
    if (ch >= u'A' && ch <= u'Z') {
        return Upper;
    }
    if (ch >= u'a' && ch <= u'z') {
        return Lower;
    }
    if (ch >= u'0' && ch <= u'9') {
        return Digit;
    }
    return Symbol;
}

// perClass is indexed by CharClass; consecutive counts characters of the same class as the one
// just before, and middle counts digits and symbols neither first nor last.
struct Counts {
    int perClass[4] = {};
    int consecutive[3] = {}; // upper, lower, digit
    int middle = 0;
    int repeatCount = 0;
    double repeatIncrement = 0;
};

// Adds to `counts` the nearness penalty of the characters equal to text[i].
void CountRepeats(const std::u16string& text, size_t i, Counts& counts) {
    // Each other occurrence at distance d adds length / d; once the character is repeated, the
    // total is divided by the characters not yet counted as repeats and rounded up. For "aa", i =
    // 0 gives 2 and i = 1 gives ceil(2 + 2) = 4.
    const double length = static_cast<double>(text.size());
    bool repeated = false;
    for (size_t j = 0; j < text.size(); ++j) {
        if (j != i && text[j] == text[i]) {
            repeated = true;
            counts.repeatIncrement += length / std::abs(static_cast<double>(j) - double(i));
        }
    }
    if (!repeated) {
        return;
    }
    ++counts.repeatCount;
    const int unique = static_cast<int>(text.size()) - counts.repeatCount;
    counts.repeatIncrement =
        unique > 0 ? std::ceil(counts.repeatIncrement / unique) : std::ceil(counts.repeatIncrement);
}

Counts CountCharacters(const std::u16string& text) {
    Counts counts;
    int lastPos[3] = {-1, -1, -1};
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length; ++i) {
        const CharClass cls = ClassOf(text[static_cast<size_t>(i)]);
        ++counts.perClass[cls];
        if (cls == Digit || cls == Symbol) {
            counts.middle += i > 0 && i < length - 1 ? 1 : 0;
        }
        if (cls != Symbol) {
            counts.consecutive[cls] += lastPos[cls] >= 0 && lastPos[cls] == i - 1 ? 1 : 0;
            lastPos[cls] = i;
        }
        CountRepeats(text, static_cast<size_t>(i), counts);
    }
    return counts;
}

// How many three-character windows of `alphabet`, forwards or backwards, occur in text.
int CountSequences(const std::u16string& lowered, std::u16string_view alphabet) {
    int found = 0;
    // Each window counts once, whether it appears forwards, backwards or both.
    for (size_t k = 0; k + 3 <= alphabet.size(); ++k) {
        std::u16string window(alphabet.substr(k, 3));
        const bool forward = lowered.find(window) != std::u16string::npos;
        std::reverse(window.begin(), window.end());
        found += forward || lowered.find(window) != std::u16string::npos ? 1 : 0;
    }
    return found;
}

std::u16string WithoutBlanks(std::string_view utf8) {
    std::u16string text = Utf8ToUtf16(utf8);
    std::erase(text, u' ');
    return text;
}

int Sequences(const std::u16string& text) {
    std::u16string lowered = text;
    for (char16_t& ch : lowered) {
        // Only ASCII capitals are lowered, the only ones ClassOf calls Upper.
        ch = ClassOf(ch) == Upper ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
    }
    return CountSequences(lowered, u"abcdefghijklmnopqrstuvwxyz") +
           CountSequences(lowered, u"0123456789") +
           CountSequences(lowered, u"!@#$%^&+-/*=?()[]{}~");
}

// Points for each class that is present without making up the whole text.
int MixBonus(const Counts& c, int length) {
    const int upper = c.perClass[Upper];
    const int lower = c.perClass[Lower];
    const int digits = c.perClass[Digit];
    int score = 0;
    // For "Ab1": upper and lower each give 2 * (3 - 1) = 4 and the digit 4 * 1 = 4, 12 in all; a
    // class making up the whole text gives nothing.
    score += upper > 0 && upper < length ? 2 * (length - upper) : 0;
    score += lower > 0 && lower < length ? 2 * (length - lower) : 0;
    score += digits > 0 && digits < length ? 4 * digits : 0;
    return score + 6 * c.perClass[Symbol];
}

} // namespace

int PasswordScore(std::string_view utf8) {
    const std::u16string text = WithoutBlanks(utf8);
    const int length = static_cast<int>(text.size());
    const Counts c = CountCharacters(text);
    const int letters = c.perClass[Upper] + c.perClass[Lower];
    const int digits = c.perClass[Digit];
    const int symbols = c.perClass[Symbol];
    const int lettersOnly = letters > 0 && digits == 0 && symbols == 0 ? length : 0;
    const int digitsOnly = letters == 0 && symbols == 0 && digits > 0 ? length : 0;
    // Length of at least eight and each class present count one requirement each; the bonus needs
    // four of these five.
    int requirements = length >= 8 ? 1 : 0;
    for (int count : c.perClass) {
        requirements += count > 0 ? 1 : 0;
    }
    int score = 4 * length + MixBonus(c, length);
    score += digitsOnly == 0 ? 2 * c.middle : 0;
    score += requirements > 3 ? 2 * requirements : 0;
    // For "aa": 8 for length, minus 2 for letters only, 4 for repeats and 2 for one consecutive
    // lowercase pair, gives 0.
    score -= lettersOnly + digitsOnly + static_cast<int>(c.repeatIncrement);
    score -= 2 * (c.consecutive[Upper] + c.consecutive[Lower] + c.consecutive[Digit]);
    return score - 3 * Sequences(text);
}

int QualityFromScore(int score) {
    const double s = std::clamp(score, 0, 500);
    // nearbyint rounds halves to even in the default rounding mode.
    const double quality = std::nearbyint((1.0 - std::exp(-s / 100.0) / 0.993) * 100.0);
    return std::max(0, static_cast<int>(quality));
}

int PasswordQuality(std::string_view utf8) {
    return QualityFromScore(PasswordScore(utf8));
}

} // namespace tx
