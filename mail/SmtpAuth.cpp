/*
 * Chooses an AUTH mechanism from the names a server lists and builds the base64 answers the
 * session sends, with OpenSSL doing the base64 and HMAC work. ChooseAuthMechanism walks
 * kByStrength and asks Offers, which splits the list at blanks and compares each name through
 * SameName without regard to case. The session then sends PlainAuthAnswer, or Base64Encode of the
 * user and password at LOGIN's prompts, or CramAuthAnswer on the challenge it has decoded with
 * Base64Decode.
 */
#include "mail/SmtpAuth.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace tx {

namespace {

// A length mismatch fails before any character is compared, so "PLAIN" never matches "PLAINX".
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// This array, not the order of the enum or of the server's list, sets the preference: CRAM-SHA1
// wins whenever it is offered.
constexpr TAuthMechanism kByStrength[] = {TAuthMechanism::CramSha1, TAuthMechanism::CramMd5,
                                          TAuthMechanism::Plain, TAuthMechanism::Login};

bool Offers(std::string_view offered, std::string_view name) {
    for (size_t start = 0; start < offered.size();) {
        // When no further blank is found, npos is clamped to the size so that the last name runs
        // to the end. For "PLAIN LOGIN" this gives "PLAIN" and then "LOGIN" at 6 to 11. Doubled
        // blanks give empty names, which match no mechanism name.
        size_t end = std::min(offered.find(' ', start), offered.size());
        if (SameName(offered.substr(start, end - start), name))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

TAuthMechanism ChooseAuthMechanism(std::string_view offered) {
    for (TAuthMechanism mechanism : kByStrength)
        if (Offers(offered, AuthMechanismName(mechanism)))
            return mechanism;
    return TAuthMechanism::None;
}

std::string_view AuthMechanismName(TAuthMechanism mechanism) {
    switch (mechanism) {
    case TAuthMechanism::Login:
        return "LOGIN";
    case TAuthMechanism::Plain:
        return "PLAIN";
    case TAuthMechanism::CramMd5:
        return "CRAM-MD5";
    case TAuthMechanism::CramSha1:
        return "CRAM-SHA1";
    case TAuthMechanism::None:
        break;
    }
    // None has no name and yields an empty view.
    return {};
}

std::string Base64Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 5 bytes reserve 9 and keep 8.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3 + 1, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts a zero byte for each '=' of padding, so the trailing '=' are counted
    // here and taken off. Eight characters ending in "==" decode to 6 bytes and are cut to 4; the
    // min guards against a count larger than the length.
    size_t padding = text.size() - std::min(text.find_last_not_of('=') + 1, text.size());
    bytes.resize(static_cast<size_t>(length) - std::min<size_t>(padding, length));
    return bytes;
}

std::string PlainAuthAnswer(std::string_view user, std::string_view password) {
    std::string message;
    // The authorization identity before the first NUL is left empty, so only user and password are
    // sent.
    message.append(1, '\0').append(user).append(1, '\0').append(password);
    return Base64Encode(message);
}

std::string CramAuthAnswer(TAuthMechanism mechanism, std::string_view user,
                           std::string_view password, std::string_view challenge) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The password is the HMAC key and the already decoded challenge is the message. MD5 gives a
    // 16-byte digest and 32 hex digits, SHA-1 gives 20 bytes and 40 digits.
    HMAC(mechanism == TAuthMechanism::CramSha1 ? EVP_sha1() : EVP_md5(), password.data(),
         static_cast<int>(password.size()),
         reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest,
         &length);
    static const char kHex[] = "0123456789abcdef";
    std::string answer(user);
    answer += ' ';
    for (unsigned int i = 0; i < length; ++i)
        answer.append({kHex[digest[i] >> 4], kHex[digest[i] & 15]});
    return Base64Encode(answer);
}

} // namespace tx
