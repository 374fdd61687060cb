#pragma once
// Sends one message over SMTP (RFC 5321): plain, STARTTLS (RFC 3207) or TLS from the
// first byte, with the strongest of AUTH CRAM-SHA1, CRAM-MD5, PLAIN and LOGIN the server
// offers, SIZE and 8BITMIME when offered, and dot-stuffing of the message.
//
// Written on OpenSSL's libssl rather than on libcurl: curl's SMTP has no CRAM-SHA1, picks
// its own mechanism order, keeps a certificate bundle of one file, and its conversation
// reaches a log only through a debug callback that also carries the credentials. The
// protocol a report needs is small; with the connection in our hands every read and write
// has its time-out, and the log shows what the user needs and nothing secret.

#include "mail/MailData.h"
#include "mail/SmtpConnection.h"

#include <string>
#include <string_view>
#include <vector>

namespace tx {

class TSmtpLog;

struct TSmtpSettings {
    std::string Host;
    int Port = 25;
    TSecTransfer Security = stNone; // stExplicit: STARTTLS when offered; stRequired: always
    std::string User;               // with Password: log in
    std::string Password;
    std::string HeloName = "Tresorix";
    TTlsOptions Tls;
    int TimeoutMs = 30000; // for the connect and for every read and write
};

struct TSmtpEnvelope {
    std::string From;
    std::vector<std::string> Recipients;
};

// Sends message (CR LF lines, not dot-stuffed). Throws ESmtpError: seFailedRecipient for a
// refused recipient (the message then names it), seNoSecure when TLS was required and
// could not be had, seSmtp for everything else.
void SendSmtp(const TSmtpSettings& settings, const TSmtpEnvelope& envelope,
              std::string_view message, TSmtpLog& log);

// The message with every line that begins with "." given another one, and the final
// ".": the form DATA sends.
std::string DotStuffed(std::string_view message);

} // namespace tx
