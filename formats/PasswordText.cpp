/*
 * Turns a secret into its stored text and back. PaddedPlaintext prefixes the byte count and fills
 * up with random printable filler. When a key is given, TEncryption encrypts the result as one
 * stream, and Base85Encode writes it out. Decryption runs these steps backwards, and
 * TextFromPlaintext reads the prefix to drop the filler; any failure along the way yields an empty
 * string.
 */
#include "formats/PasswordText.h"

#include "formats/AesLib.h"
#include "platform/CodePages.h"

#include <openssl/rand.h>

namespace tx {

namespace {

constexpr size_t TextBufSize = 4096;
constexpr size_t MaxTextLength = 0x1FFF; // largest length a two-byte prefix holds
constexpr size_t LongTextLength = 223;   // from here on the prefix takes two bytes
constexpr uint8_t PrefixBias = 33;
constexpr char FillerFirst = 0x21; // filler characters are 0x21 .. 0x60

// Where a text of at most Limit bytes may end without splitting a UTF-8 sequence.
size_t CutAtCharacter(std::string_view Text, size_t Limit) {
    if (Text.size() <= Limit)
        return Text.size();
    size_t n = Limit;
    // Bytes of the form 10xxxxxx continue a sequence; stepping back to a lead byte keeps whole
    // characters: 'a' followed by a two-byte letter, limit 2, gives 1.
    while (n > 0 && (static_cast<uint8_t>(Text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::vector<uint8_t> PaddedPlaintext(std::string_view Text, size_t PadLength) {
    // A PadLength of 0 keeps no text, since CutAtCharacter then cuts at 0.
    const size_t n = CutAtCharacter(Text, std::min(PadLength, MaxTextLength));
    std::vector<uint8_t> plain;
    // Up to 222 bytes take one prefix byte biased by 33; longer texts take two big-endian bytes
    // whose first is at most 0x1F, below the bias, which is how TextFromPlaintext tells them
    // apart. "abc" with pad 64 gets prefix 36 and 60 filler bytes, 64 in all.
    if (n < LongTextLength) {
        plain.push_back(static_cast<uint8_t>(n + PrefixBias));
    } else {
        plain.push_back(static_cast<uint8_t>((n >> 8) & 0x1F));
        plain.push_back(static_cast<uint8_t>(n & 0xFF));
    }
    plain.insert(plain.end(), Text.begin(), Text.begin() + static_cast<ptrdiff_t>(n));
    if (PadLength > 0 && n + 1 < PadLength) {
        std::vector<uint8_t> filler(PadLength - 1 - n);
        if (RAND_bytes(filler.data(), static_cast<int>(filler.size())) != 1)
            return {};
        for (uint8_t& c : filler)
            c = static_cast<uint8_t>(FillerFirst + (c & 0x3F));
        plain.insert(plain.end(), filler.begin(), filler.end());
    }
    return plain;
}

std::string TextFromPlaintext(const std::vector<uint8_t>& Plain) {
    if (Plain.empty())
        return {};
    size_t start = 1;
    size_t length = 0;
    if (Plain[0] < PrefixBias) {
        if (Plain.size() < 2)
            return {};
        length = static_cast<size_t>(Plain[0]) * 256 + Plain[1];
        start = 2;
    } else {
        length = Plain[0] - PrefixBias;
    }
    if (length > Plain.size() - start)
        return {};
    // Bytes after the counted text are filler and are dropped.
    return std::string(Plain.begin() + static_cast<ptrdiff_t>(start),
                       Plain.begin() + static_cast<ptrdiff_t>(start + length));
}

} // namespace

std::string PasswordCipherBytes(std::string_view Typed, bool* Fits) {
    return Utf8ToWin1252(Typed, Fits);
}

std::string EncryptPasswordText(std::string_view Key, std::string_view Text, size_t PadLength) {
    if (Text.empty())
        return {};
    std::vector<uint8_t> plain = PaddedPlaintext(Text, PadLength);
    if (plain.empty())
        return {};
    // With no key the padded bytes are only base-85 encoded, not encrypted.
    if (Key.empty())
        return Base85Encode(plain);
    TMemoryStream source;
    source.Write(plain.data(), plain.size());
    source.SetPosition(0);
    TMemoryStream dest;
    TEncryption crypt(Key, 0, TextBufSize);
    if (!crypt.EncryptStream(source, dest, false))
        return {};
    return Base85Encode(dest.Data());
}

std::string DecryptPasswordText(std::string_view Key, std::string_view Encoded) {
    if (Encoded.empty())
        return {};
    std::optional<std::vector<uint8_t>> bytes = Base85Decode(Encoded);
    if (!bytes)
        return {};
    if (Key.empty())
        return TextFromPlaintext(*bytes);
    TMemoryStream source;
    source.Write(bytes->data(), bytes->size());
    source.SetPosition(0);
    TMemoryStream dest;
    TEncryption crypt(Key, 0, TextBufSize);
    if (!crypt.DecryptStream(source, &dest, source.Size(), false))
        return {};
    return TextFromPlaintext(dest.Data());
}

} // namespace tx
