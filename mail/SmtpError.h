#pragma once
// The errors of sending a mail, by kind: the client's own (connection, protocol, TLS), a
// recipient the server refused, or a secure connection that could not be had.

#include <stdexcept>
#include <string>

namespace tx {

enum TSendErrorType { seUnknown, seSmtp, seFailedRecipient, seNoSecure };

struct TSendError {
    TSendErrorType ErrType = seUnknown;
    std::string ErrMsg; // for seFailedRecipient the address; the server's reply follows
};

class ESmtpError : public std::runtime_error {
public:
    ESmtpError(TSendErrorType type, const std::string& message)
        : std::runtime_error(message), FType(type) {}
    TSendErrorType Type() const { return FType; }

private:
    TSendErrorType FType;
};

} // namespace tx
