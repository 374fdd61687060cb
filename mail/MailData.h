#pragma once
// The mail-report settings of a backup job: when the engine mails its report, where to,
// and how the log travels with it.

#include <string>

namespace tx {

// When a report is mailed, and when the log is attached to it.
enum TMailMode { mmNone = 0, mmAlways = 1, mmError = 2 };

// Transport security of the SMTP connection.
enum TSecTransfer { stNone = 0, stExplicit = 1, stRequired = 2, stImplicit = 3 };

// The attached log: as it is, in a zip archive, or in an encrypted zip archive.
enum TZipMode { zmNo = 0, zmYes = 1, zmEncrypt = 2 };

struct TMailData {
    std::string SMTP;
    std::string Username;
    std::string Password;
    std::string Sender;
    std::string ReplyTo;
    std::string Recipients;  // "," separated; "#" prefix: only after errors, "*": off
    std::string Subject;     // may hold the engine's mail-subject placeholders
    std::string Attachments; // "," separated file paths, each optionally "|" + MIME type
    std::string CryptKey;    // password of the encrypted log archive, as cipher bytes
    int Port = 25;
    TSecTransfer SecureMode = stNone;
    TMailMode LogMode = mmNone;
    TZipMode ZipMode = zmNo;
    // Whether the server's certificate must verify (key "CheckCert"; only the engine's
    // job editor or a hand-edited job turns it off, for a server with a certificate of
    // its own making).
    bool CheckCertificate = true;
};

} // namespace tx
