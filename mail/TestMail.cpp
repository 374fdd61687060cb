/*
 * Builds the mailer for the settings' test mail and turns its outcome into the status text.
 * TestMailer starts from the suite's mailer, puts in the server, login and TLS choices as entered,
 * adds every parsed recipient and turns the protocol log on. After the caller sends,
 * TestMailResult reads either the recipients or the mailer's error list.
 */
#include "mail/TestMail.h"

#include "formats/SafeFormat.h"
#include "mail/MailAddress.h"
#include "platform/Translation.h"

namespace tx {

TmMailer TestMailer(const TMailData& mail, const TTestMailSender& sender, std::time_t now) {
    TmMailer mailer = SuiteMailer(sender.ProgramFolder);
    mailer.Host = mail.SMTP;
    mailer.Port = mail.Port;
    mailer.UserId = mail.Username;
    mailer.Password = mail.Password;
    mailer.UseTLS = mail.SecureMode;
    mailer.CheckCertificate = mail.CheckCertificate;
    mailer.HeloName = "Tresorix";
    mailer.Subject = "Tresorix: " + _("Mail delivery test on ") + LocalTimeText(now);
    mailer.AddToBody(_("This is a test mail from ") + sender.DisplayName + " (" + sender.Version +
                     ")");
    // Only the address of each parsed recipient is kept.
    for (const auto& recipient : ParseRecipients(mail.Recipients))
        mailer.Recipients.push_back(recipient.Address);
    SetMailSender(mailer, mail);
    mailer.AddExtraHeader("User-Agent",
                          sender.DisplayName + " " + sender.Bitness + " " + sender.Version);
    // The Sender header takes FromAddress as it stands after SetMailSender.
    mailer.AddExtraHeader("Sender", mailer.FromAddress);
    mailer.SetLogName(sender.LogFile);
    mailer.SetLogActive(true);
    return mailer;
}

std::string TestMailResult(const TmMailer& mailer, bool sent) {
    if (sent) {
        std::string text = SafeFormat(_("Mail notifications were sent to: %s"),
                                      {JoinedAddresses(mailer.Recipients)});
        // Only the first ": " becomes a line break, so "sent to: a@x, b@y" puts the address list
        // on its own line.
        if (size_t colon = text.find(": "); colon != std::string::npos)
            text.replace(colon, 2, ":\n");
        return text;
    }
    std::string text =
        SafeFormat(_("Error during mail delivery (SMTP: %s:%u)"), {mailer.Host, mailer.Port});
    // One line per error: a refused recipient shows its address in the translated sentence, and
    // any other kind shows its text as it is.
    for (const auto& error : mailer.ErrorList())
        text += "\n - " + (error.ErrType == seFailedRecipient
                               ? SafeFormat(_("Could not deliver mail to %s!"), {error.ErrMsg})
                               : error.ErrMsg);
    return text;
}

} // namespace tx
