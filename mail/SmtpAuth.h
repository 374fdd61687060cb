#pragma once
// The SMTP authentication mechanisms the client speaks and the answers they give.

#include <optional>
#include <string>
#include <string_view>

namespace tx {

// In order of strength: a challenge-response mechanism never sends the password.
enum class TAuthMechanism { None, Login, Plain, CramMd5, CramSha1 };

// The strongest mechanism among the blank separated names the server offers.
TAuthMechanism ChooseAuthMechanism(std::string_view offered);
std::string_view AuthMechanismName(TAuthMechanism mechanism);

std::string Base64Encode(std::string_view bytes);
// Nothing for text that is not base64.
std::optional<std::string> Base64Decode(std::string_view text);

// AUTH PLAIN's initial answer: base64 of NUL, user, NUL, password.
std::string PlainAuthAnswer(std::string_view user, std::string_view password);
// CRAM-MD5 and CRAM-SHA1: base64 of the user, a blank and the lower-case hex HMAC of the
// decoded challenge keyed with the password.
std::string CramAuthAnswer(TAuthMechanism mechanism, std::string_view user,
                           std::string_view password, std::string_view challenge);

} // namespace tx
