#include "mail/TestMail.h"

#include "formats/SafeFormat.h"
#include "mail/MailAddress.h"
#include "platform/Translation.h"

namespace tx {

namespace {

std::string LocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

} // namespace

TmMailer TestMailer(const TMailData& mail, const TTestMailSender& sender, std::time_t now) {
    TmMailer mailer = SuiteMailer(sender.ProgramFolder);
    mailer.Host = mail.SMTP;
    mailer.Port = mail.Port;
    mailer.UserId = mail.Username;
    mailer.Password = mail.Password;
    mailer.UseTLS = mail.SecureMode;
    mailer.CheckCertificate = mail.CheckCertificate;
    mailer.HeloName = "Tresorix";
    mailer.Subject = "Tresorix: " + _("Mail delivery test on ") + LocalTime(now);
    mailer.AddToBody(_("This is a test mail from ") + sender.DisplayName + " (" + sender.Version +
                     ")");
    for (const auto& recipient : ParseRecipients(mail.Recipients))
        mailer.Recipients.push_back(recipient.Address);
    bool named = mail.Sender.find('@') == std::string::npos;
    mailer.FromName = named ? mail.Sender : "Tresorix";
    mailer.FromAddress = named ? mail.ReplyTo : mail.Sender;
    mailer.AddExtraHeader("User-Agent",
                          sender.DisplayName + " " + sender.Bitness + " " + sender.Version);
    mailer.AddExtraHeader("Sender", mailer.FromAddress);
    if (!mail.ReplyTo.empty())
        mailer.AddExtraHeader("Reply-To", mail.ReplyTo);
    mailer.SetLogName(sender.LogFile);
    mailer.SetLogActive(true);
    return mailer;
}

std::string TestMailResult(const TmMailer& mailer, bool sent) {
    if (sent) {
        std::string text =
            SafeFormat(_("Mail notifications were sent to: %s"), {Joined(mailer.Recipients)});
        if (size_t colon = text.find(": "); colon != std::string::npos)
            text.replace(colon, 2, ":\n");
        return text;
    }
    std::string text =
        SafeFormat(_("Error during mail delivery (SMTP: %s:%u)"), {mailer.Host, mailer.Port});
    for (const auto& error : mailer.ErrorList())
        text += "\n - " + (error.ErrType == seFailedRecipient
                               ? SafeFormat(_("Could not deliver mail to %s!"), {error.ErrMsg})
                               : error.ErrMsg);
    return text;
}

} // namespace tx
