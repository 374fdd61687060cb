/*
 * Implements TmMailer. Public fields and the body and header calls collect a message, and
 * SaveToFile or Send turns it into MIME text through BuildMimeMessage. Send also builds the SMTP
 * settings and envelope and passes them to SendSmtp with a protocol log. Both entry points first
 * clear the error list and turn thrown errors into list entries, so callers read ErrorList or
 * ErrorText after a false result. Free helpers set the sender from the mail settings, format texts
 * and build the suite's mailer.
 */
#include "mail/Mailer.h"

#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "mail/SmtpClient.h"
#include "mail/SmtpLog.h"
#include "platform/Translation.h"

#include <ctime>
#include <filesystem>
#include <fstream>

namespace tx {

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
    // An empty name gives an empty path, not one built from the folder alone.
    return name.empty() ? std::string() : AddPath(folder, name);
}

} // namespace

TmMailer::TmMailer(const std::string& Pwd, const std::string& Key, const std::string& Cert,
                   const std::string& Root, const std::string& Path)
    : FCertPwd(Pwd), FKeyFile(InFolder(Path, Key)), FCertFile(InFolder(Path, Cert)),
      FRootFile(InFolder(Path, Root)),
      FLogName((std::filesystem::temp_directory_path() / "SmtpLog.txt").string()) {}

TMailMessage TmMailer::Message() const {
    // BCC stays out of the message, so those recipients are never named in the headers; Send adds
    // them to the envelope only. Attachments start empty and are filled from the "path" or
    // "path|type" items.
    TMailMessage message{FromName, FromAddress,   Recipients, CC,      Subject,
                         FBody,    FExtraHeaders, {},         Priority};
    for (const auto& item : Attachments)
        message.Attachments.push_back(ParseAttachmentItem(item));
    return message;
}

void TmMailer::AddError(TSendErrorType Type, const std::string& Text) {
    FErrorList.push_back({Type, Text});
}

std::string TmMailer::ErrorText() const {
    std::string text;
    for (const auto& error : FErrorList)
        text += (text.empty() ? "" : "\n") + error.ErrMsg;
    return text;
}

bool TmMailer::SaveToFile(const std::string& FileName) {
    FErrorList.clear();
    try {
        // The size limit and the address checks apply here too, so a message that Send would
        // refuse is not saved either.
        std::string text = BuildMimeMessage(Message(), std::time(nullptr), MaxMessageBytes);
        std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
        file << text;
        // A file that could not be opened also fails here, since writing to a closed stream sets
        // its error state.
        if (file.flush())
            return true;
        AddError(seUnknown, SafeFormat(_("Error writing to \"%s\""), {FileName}));
    } catch (const ESmtpError& e) {
        AddError(e.Type(), e.what());
    }
    return false;
}

bool TmMailer::Send() {
    FErrorList.clear();
    TSmtpLog log(FLogActive ? FLogName : std::string());
    TSmtpSettings settings{Host, Port, UseTLS, UserId, Password, HeloName, {}, TimeoutMs};
    settings.Tls = {{FRootFile}, FCertFile, FKeyFile, FCertPwd, CheckCertificate};
    TSmtpEnvelope envelope{FromAddress, Recipients};
    // CC and BCC join the envelope so the server delivers to them; of these, only CC appears in
    // the headers.
    envelope.Recipients.insert(envelope.Recipients.end(), CC.begin(), CC.end());
    envelope.Recipients.insert(envelope.Recipients.end(), BCC.begin(), BCC.end());
    try {
        SendSmtp(settings, envelope,
                 BuildMimeMessage(Message(), std::time(nullptr), MaxMessageBytes), log);
    } catch (const ESmtpError& e) {
        AddError(e.Type(), e.what());
    } catch (const std::exception&) {
        AddError(seUnknown, _("Unknown or other error: Can not determine owner, other error, "
                              "or the error can not be revealed."));
    }
    // Every collected error, from building or from sending, is also passed to the protocol log.
    for (const auto& error : FErrorList)
        log.Error(error.ErrMsg);
    return FErrorList.empty();
}

void SetMailSender(TmMailer& mailer, const TMailData& mail) {
    bool named = mail.Sender.find('@') == std::string::npos;
    mailer.FromName = named ? mail.Sender : "Tresorix";
    mailer.FromAddress = named ? mail.ReplyTo : mail.Sender;
    if (!mail.ReplyTo.empty())
        mailer.AddExtraHeader("Reply-To", mail.ReplyTo);
}

std::string JoinedAddresses(const std::vector<std::string>& addresses) {
    std::string text;
    for (const auto& address : addresses)
        text += (text.empty() ? "" : ", ") + address;
    return text;
}

std::string LocalTimeText(std::time_t time) {
    std::tm local{};
    // The time is converted for the process's time zone; the 32-byte buffer holds the 19
    // characters of the format.
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TmMailer SuiteMailer(const std::string& programFolder) {
    static const std::string kKeyPassPhrase = "Schluesselbund";
    return TmMailer(kKeyPassPhrase, "tresorix.key", "tresorix.crt", "tresorixroot.pem",
                    programFolder);
}

} // namespace tx
