/*
 * Encodes bytes as text with 85 digits from '!' to 'u', each group of four bytes read big-endian
 * and written as five digits, and decodes that text back. An all-zero full group is written as a
 * single 'z'; a last group of k bytes is padded with zero bytes and written as its first k+1
 * digits.
 */
#include "formats/PasswordText.h"

namespace tx {

namespace {

constexpr char DigitBase = '!';
constexpr char LastDigit = 'u';
constexpr char ZeroGroup = 'z';
constexpr uint64_t MaxGroupValue = 0xFFFFFFFF;

// Works out all five digits, most significant first, and keeps only the first Digits of them, so a
// short group drops its lowest digits.
void AppendGroup(std::string& Out, uint32_t Value, size_t Digits) {
    char d[5];
    for (int i = 4; i >= 0; --i) {
        d[i] = static_cast<char>(DigitBase + Value % 85);
        Value /= 85;
    }
    Out.append(d, Digits);
}

// The value of 5 digits; nothing when a digit is out of range or the value too large.
std::optional<uint32_t> GroupValue(const char* Digits) {
    uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        if (Digits[i] < DigitBase || Digits[i] > LastDigit)
            return std::nullopt;
        value = value * 85 + static_cast<uint64_t>(Digits[i] - DigitBase);
    }
    if (value > MaxGroupValue)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

void AppendBytes(std::vector<uint8_t>& Out, uint32_t Value, size_t Count) {
    for (size_t i = 0; i < Count; ++i)
        Out.push_back(static_cast<uint8_t>(Value >> (24 - 8 * i)));
}

} // namespace

std::string Base85Encode(const std::vector<uint8_t>& Bytes) {
    std::string out;
    for (size_t pos = 0; pos < Bytes.size(); pos += 4) {
        const size_t k = std::min<size_t>(4, Bytes.size() - pos);
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | (i < k ? Bytes[pos + i] : 0);
        if (k == 4 && value == 0)
            out += ZeroGroup;
        else
            AppendGroup(out, value, k + 1);
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base85Decode(std::string_view Text) {
    std::vector<uint8_t> out;
    size_t pos = 0;
    while (pos < Text.size()) {
        if (Text[pos] == ZeroGroup) {
            AppendBytes(out, 0, 4);
            ++pos;
            continue;
        }
        const size_t digits = std::min<size_t>(5, Text.size() - pos);
        if (digits < 2)
            return std::nullopt;
        // Missing digits are taken as 'u', the highest, so the value rounds up and its leading
        // bytes still equal the bytes encoded; a lone trailing digit cannot carry a byte and
        // fails.
        char group[5] = {LastDigit, LastDigit, LastDigit, LastDigit, LastDigit};
        Text.copy(group, digits, pos);
        const std::optional<uint32_t> value = GroupValue(group);
        if (!value)
            return std::nullopt;
        AppendBytes(out, *value, digits - 1);
        pos += digits;
    }
    return out;
}

} // namespace tx
