// The key of the password texts. It is kept scrambled and built at run time: the hex
// constant, XORed with a one-byte mask, holds one value in every pair of bytes (value 0
// is the key length, values 1..length its characters), split into nibbles.

#include "formats/PasswordText.h"

#include <array>

namespace tx {

namespace {

constexpr char KeySource[] = "5E45DAD23DD689916E41C2E3B796E5ACB740D4B542A68EB1";
constexpr uint8_t KeyMask = 0xA5;
constexpr size_t SourceBytes = (sizeof KeySource - 1) / 2;

uint8_t HexDigit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

uint8_t ValueAt(const std::array<uint8_t, SourceBytes>& b, size_t i) {
    const uint8_t first = b[2 * i];
    const uint8_t second = b[2 * i + 1];
    if (i % 2 == 1)
        return static_cast<uint8_t>((first & 0xF0) | second >> 4);
    return static_cast<uint8_t>((second & 0x0F) << 4 | (first & 0x0F));
}

} // namespace

std::string BuildTextKey() {
    std::array<uint8_t, SourceBytes> bytes{};
    for (size_t i = 0; i < SourceBytes; ++i)
        bytes[i] = static_cast<uint8_t>(
            (HexDigit(KeySource[2 * i]) << 4 | HexDigit(KeySource[2 * i + 1])) ^ KeyMask);
    const size_t length = std::min<size_t>(ValueAt(bytes, 0), SourceBytes / 2 - 1);
    std::string key;
    for (size_t i = 1; i <= length; ++i)
        key += static_cast<char>(ValueAt(bytes, i));
    return key;
}

} // namespace tx
