#pragma once
// The mail sender of the programs: collects a message (sender, recipients, subject, a
// UTF-8 body, extra headers, attachments) and the server settings, and sends it. Errors
// are collected in the error list, never thrown.

#include "mail/MailData.h"
#include "mail/MimeMessage.h"
#include "mail/SmtpError.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tx {

class TmMailer {
public:
    // Pwd unlocks the key file Key of the client certificate Cert; Root is a certificate
    // trusted besides the system's store. All three are file names in Path and are used
    // only where they exist.
    TmMailer(const std::string& Pwd, const std::string& Key, const std::string& Cert,
             const std::string& Root, const std::string& Path);

    std::string Host;
    int Port = 25;
    std::string UserId;
    std::string Password;
    std::string FromName;
    std::string FromAddress;
    std::vector<std::string> Recipients;
    std::vector<std::string> CC;
    std::vector<std::string> BCC; // receive the mail without being named in it
    std::string Subject;
    std::string HeloName = "Test";
    TMailPriority Priority = TMailPriority::Normal;
    std::vector<std::string> Attachments; // items "path" or "path|type"
    TSecTransfer UseTLS = stNone;
    bool CheckCertificate = true;
    int TimeoutMs = 30000;                  // connect, and every read and write
    uint64_t MaxMessageBytes = 64ull << 20; // larger mails are refused before sending

    void ClearBody() { FBody.clear(); }
    void AddToBody(const std::string& Text) { FBody += Text + "\n"; }
    void ClearExtraHeaders() { FExtraHeaders.clear(); }
    void AddExtraHeader(const std::string& Name, const std::string& Contents) {
        FExtraHeaders.emplace_back(Name, Contents);
    }

    // Builds the message and writes it to FileName; false on any error (in ErrorList).
    bool SaveToFile(const std::string& FileName);
    // True when the mail went out without any error.
    bool Send();
    const std::vector<TSendError>& ErrorList() const { return FErrorList; }
    // Every error's text, one per line.
    std::string ErrorText() const;

    // The protocol log: its file ("SmtpLog.txt" in the temporary folder until set) and
    // whether it is written.
    void SetLogName(const std::string& Name) { FLogName = Name; }
    const std::string& LogName() const { return FLogName; }
    void SetLogActive(bool Active) { FLogActive = Active; }

private:
    TMailMessage Message() const;
    void AddError(TSendErrorType Type, const std::string& Text);

    std::string FBody;
    std::vector<std::pair<std::string, std::string>> FExtraHeaders;
    std::string FCertPwd;
    std::string FKeyFile;
    std::string FCertFile;
    std::string FRootFile;
    std::string FLogName;
    bool FLogActive = false;
    std::vector<TSendError> FErrorList;
};

// The sender of the mail settings: the sender field holds an address, or a display name
// when it has no "@" (the reply-to field then gives the address); a reply-to field that is
// not empty becomes the header Reply-To.
void SetMailSender(TmMailer& mailer, const TMailData& mail);

// Addresses for a message to the user: joined by ", ".
std::string JoinedAddresses(const std::vector<std::string>& addresses);

// A local date and time for texts: "2024-06-01 18:30:00".
std::string LocalTimeText(std::time_t time);

// The mailer of the suite's programs: the client certificate "tresorix.crt", its key
// "tresorix.key" (unlocked by the suite's pass phrase) and the root certificate
// "tresorixroot.pem" from programFolder, each used where it exists.
TmMailer SuiteMailer(const std::string& programFolder);

} // namespace tx
