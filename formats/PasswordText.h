#pragma once
// The text form of secrets (passwords) in settings and job files: the secret is padded
// with random characters, encrypted as one encrypted stream (AesLib) and written as
// base-85 text. Every program and the engine use the one key of BuildTextKey.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

constexpr size_t PasswordTextPadLength = 64;

// The one conversion from a password as typed (UTF-8) to the bytes the cipher takes,
// which password texts, job files and prompts carry from then on: Windows-1252, as
// backups made on Windows expect. fits is set false when a character has no
// Windows-1252 byte.
std::string PasswordCipherBytes(std::string_view Typed, bool* Fits = nullptr);

// The text form of Text (bytes, at most PadLength of them are kept, cut at a character
// boundary); empty for an empty Text. An empty Key stores the padded text unencrypted.
std::string EncryptPasswordText(std::string_view Key, std::string_view Text,
                                size_t PadLength = PasswordTextPadLength);
// The secret; empty when Encoded is empty, cannot be decoded or fails authentication.
std::string DecryptPasswordText(std::string_view Key, std::string_view Encoded);
// The key of all password texts, built at run time from constants of the program.
std::string BuildTextKey();

// Base-85: each 4 bytes (big-endian) become 5 digits '!'..'u', four zero bytes become "z";
// a final group of k bytes gives k + 1 digits. Decoding gives nothing for invalid text.
std::string Base85Encode(const std::vector<uint8_t>& Bytes);
std::optional<std::vector<uint8_t>> Base85Decode(std::string_view Text);

} // namespace tx
