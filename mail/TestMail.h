#pragma once
// The test mail of the mail settings: sent by Mailvor itself to every recipient of the
// list (whatever its mark) with the settings as entered, its conversation written to a
// protocol log, and the texts that tell the user how it went.

#include "mail/MailData.h"
#include "mail/Mailer.h"

#include <ctime>
#include <string>

namespace tx {

struct TTestMailSender {
    std::string ProgramFolder; // holds the certificate files, where there are any
    std::string DisplayName;   // "Mailvor"
    std::string Version;
    std::string Bitness; // "64-bit"
    std::string LogFile; // the protocol log
};

TmMailer TestMailer(const TMailData& mail, const TTestMailSender& sender, std::time_t now);

// What the status window says after Send: the recipients, or every error.
std::string TestMailResult(const TmMailer& mailer, bool sent);

} // namespace tx
